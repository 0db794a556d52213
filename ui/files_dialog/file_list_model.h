#pragma once
// The files dialog's list: one row per planned file, the texts of its columns held ready, so that
// showing a row measures nothing but itself. Rows change in batches (updateRows), each batch one
// notice to the view, so a list of thousands of files fills without re-laying out per row.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>
#include <vector>

namespace hanverto {

struct FileRow {
  QByteArray path;      // the bytes of the name, which need not be UTF-8
  QString name;         // as the list shows it
  QString fullName;     // its whole path, shown as the name's tooltip
  bool convertible = false;
  bool named = false;   // named itself, not found in a folder: links to it are followed
  QString encoding;     // the encoding it is read in
  QString detected;     // what the detector finds: encoding and script
  unsigned detectedCodePage = 0;
  bool detectionKnown = false;
  QString size;
  QString lost, lostTip;
  QString result, resultTip;
  QString planned;      // why the engine does not convert it, when it does not
  // After a conversion: where the text was read and what it is now, to preview the two.
  bool converted = false;
  QByteArray readFrom, writtenTo;
  unsigned readCodePage = 0, writtenCodePage = 0;
};

class FileListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column {
    FileColumn,
    EncodingColumn,  // the encoding it is read in
    DetectedColumn,  // what the detector finds: encoding and script
    SizeColumn,
    LostColumn,
    ResultColumn,
    ColumnCount
  };
  static constexpr int kPathRole = Qt::UserRole;

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Replaces all rows.
  void setRows(std::vector<FileRow> rows);
  const FileRow& row(int i) const { return rows_[size_t(i)]; }
  FileRow& editRow(int i) { return rows_[size_t(i)]; }  // then updateRows
  const std::vector<FileRow>& rows() const { return rows_; }
  // Tells the view that rows first..last changed.
  void updateRows(int first, int last);
  void updateAll();
  // The rows of a path (a file may be named twice).
  QVector<int> rowsOf(const QByteArray& path) const { return byPath_.value(path); }
  // The text of a cell as the list shows it.
  QString text(int row, int column) const;

 private:
  std::vector<FileRow> rows_;
  QHash<QByteArray, QVector<int>> byPath_;
};

}  // namespace hanverto
