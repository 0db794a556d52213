/*
 * Serves the view from rows_, with byPath_ as an index from a path to its rows. The index is built
 * in setRows alone, so a path changed through editRow would no longer be found by rowsOf. Edits
 * through editRow stay unseen by the view until updateRows announces them.
 */
#include "ui/files_dialog/file_list_model.h"

namespace hanverto {

int FileListModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows; Qt asks for this of table
  // models.
  return parent.isValid() ? 0 : int(rows_.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QString FileListModel::text(int row, int column) const {
  const FileRow& r = rows_[size_t(row)];
  switch (column) {
    case FileColumn:
      return r.name;
    case EncodingColumn:
      return r.encoding;
    case DetectedColumn:
      return r.detected;
    case SizeColumn:
      return r.size;
    case LostColumn:
      return r.lost;
    case ResultColumn:
      return r.result;
    default:
      return {};
  }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const FileRow& r = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return text(index.row(), index.column());
    case Qt::ToolTipRole:
      if (index.column() == FileColumn) return r.fullName;
      if (index.column() == LostColumn) return r.lostTip;
      if (index.column() == ResultColumn) return r.resultTip;
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == SizeColumn || index.column() == LostColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    // Answered for each column, so a caller can get the path from whichever cell it holds.
    case kPathRole:
      return r.path;
    default:
      return {};
  }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char16_t* const kHeaders[] = {u"文件", u"编码", u"检测结果",
                                             u"大小", u"丢失字符", u"结果"};
  // kHeaders is read by column number, so its order must follow the Column enum.
  return section >= 0 && section < ColumnCount ? QString::fromUtf16(kHeaders[section]) : QVariant();
}

void FileListModel::setRows(std::vector<FileRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  byPath_.clear();
  // A path listed twice keeps both rows in ascending order: at rows 2 and 5 it maps to {2, 5}.
  for (int i = 0; i < int(rows_.size()); ++i) byPath_[rows_[size_t(i)].path].append(i);
  endResetModel();
}

void FileListModel::updateRows(int first, int last) {
  // Also covers updateAll on an empty list, which asks for rows 0 to -1.
  if (first > last) return;
  emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

void FileListModel::updateAll() { updateRows(0, int(rows_.size()) - 1); }

}  // namespace hanverto
