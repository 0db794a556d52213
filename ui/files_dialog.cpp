/*
 * Lets the user gather files and folders, choose a conversion, preview the selected file and run
 * the batch. Added paths collect in paths_; listPlan has the engine turn them into plan_ and
 * rebuilds the rows, and conversionChanged refreshes what depends on the choices made. After
 * either, checkLosses starts a dry run that counts lost characters. convertFiles lists again and
 * starts the real run through the same startRun, whose callbacks write results into the rows that
 * rows_ finds by path. converting_ marks a real run and holds back dry runs meanwhile.
 */
#include "ui/files_dialog.h"

#include <sys/stat.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cli/batch/batch_conversion.h"
#include "cli/script_text_converter.h"
#include "ui/batch_runner.h"
#include "ui/file_conversions.h"
#include "ui/file_detection.h"
#include "ui/file_drop_filter.h"
#include "ui/file_preview.h"

namespace hanverto {
namespace {

using Outcome = cli::FileResult::Outcome;

// For showing only: a name that is not valid in the system's encoding does not survive decoding,
// so rows keep the path's bytes beside this text and are looked up by them.
QString displayed(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

// Empty for a file that will be converted; startRun takes an empty text to mean that the plan gave
// no reason for skipping.
QString plannedText(const cli::PlannedFile& file) {
  switch (file.status) {
    case cli::PlannedFile::Status::Convert:
      return {};
    case cli::PlannedFile::Status::SkipLink:
      return QStringLiteral("跳过：符号链接");
    case cli::PlannedFile::Status::SkipOther:
      return QStringLiteral("跳过：不是普通文件");
    case cli::PlannedFile::Status::Fail:
      return QStringLiteral("失败：无法读取");
  }
  return {};
}

// A dry run changes only the wording for Converted, as nothing has been written yet.
QString outcomeText(Outcome outcome, bool dryRun) {
  switch (outcome) {
    case Outcome::Converted:
      return dryRun ? QStringLiteral("将转换") : QStringLiteral("已转换");
    case Outcome::AlreadyInTarget:
      return QStringLiteral("已是目标编码");
    case Outcome::SkippedUnsure:
      return QStringLiteral("跳过：无法判断编码");
    case Outcome::SkippedBinary:
      return QStringLiteral("跳过：二进制文件");
    case Outcome::Skipped:
      return QStringLiteral("跳过");
    case Outcome::Failed:
      return QStringLiteral("失败");
    case Outcome::Cancelled:
      return QStringLiteral("已取消，未改动");
  }
  return {};
}

// With 3 converted, 1 already in the target, none skipped or failed and 2 characters lost, a real
// run gives "已转换 3 个文件，1 个已是目标编码，0 个跳过，0 个失败，丢失 2 个字符". A cancelled run keeps its counts and gets
// the notice in front of them.
QString summaryText(const cli::BatchSummary& s, bool dryRun) {
  QString text = dryRun ? QStringLiteral("预计：%1 个文件将转换").arg(s.converted)
                        : QStringLiteral("已转换 %1 个文件").arg(s.converted);
  text += QStringLiteral("，%1 个已是目标编码，%2 个跳过，%3 个失败，")
              .arg(s.alreadyInTarget)
              .arg(s.skipped)
              .arg(s.failed);
  text += dryRun ? QStringLiteral("将丢失 %1 个字符").arg(s.charactersLost)
                 : QStringLiteral("丢失 %1 个字符").arg(s.charactersLost);
  if (s.cancelled) text = QStringLiteral("已取消（正在转换的文件未改动）。") + text;
  return text;
}

}  // namespace

// The layout comes first, because the drop filter needs files_ and conversionChanged reads the
// boxes. The runner is a child of the dialog and is destroyed with it.
FilesDialog::FilesDialog(QWidget* parent) : QDialog(parent), runner_(new BatchRunner(this)) {
  setObjectName(QStringLiteral("FilesDialog"));
  setWindowTitle(QStringLiteral("转换文件"));
  buildLayout();
  auto* drops = new FileDropFilter(this);
  drops->watch(this);
  // A scroll area gets its drag and drop events at the viewport, so the list is watched there.
  drops->watch(files_->viewport());
  connect(drops, &FileDropFilter::dropped, this,
          qOverload<const QByteArrayList&>(&FilesDialog::addPaths));
  // Fills the source encodings for the first conversion. No signal is being handled, so sender()
  // is null and the box is built; plan_ is still empty, so no dry run starts.
  conversionChanged();
}

FilesDialog::~FilesDialog() = default;

void FilesDialog::buildLayout() {
  auto* layout = new QVBoxLayout(this);

  auto* filesLabel = new QLabel(QStringLiteral("文件(&F)："), this);
  files_ = new QTreeWidget(this);
  files_->setObjectName(QStringLiteral("files"));
  files_->setRootIsDecorated(false);
  files_->setUniformRowHeights(true);
  files_->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("编码"),
                           QStringLiteral("检测结果"), QStringLiteral("大小"),
                           QStringLiteral("丢失字符"), QStringLiteral("结果")});
  // The path column takes the spare width, which the last column would otherwise claim.
  files_->header()->setStretchLastSection(false);
  files_->header()->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
  for (int c : {EncodingColumn, DetectedColumn, SizeColumn, LostColumn, ResultColumn})
    files_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  filesLabel->setBuddy(files_);
  auto* addFiles = new QPushButton(QStringLiteral("添加文件(&A)…"), this);
  auto* addFolder = new QPushButton(QStringLiteral("添加文件夹(&D)…"), this);
  // A cancelled file dialog returns an empty list: nothing is added, but the paths already there
  // are planned again.
  connect(addFiles, &QPushButton::clicked, this,
          [this] { addPaths(QFileDialog::getOpenFileNames(this, QStringLiteral("添加文件"))); });
  connect(addFolder, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("添加文件夹"));
    if (!folder.isEmpty()) addPaths({folder});
  });
  auto* listButtons = new QHBoxLayout;
  listButtons->addWidget(filesLabel);
  listButtons->addStretch();
  listButtons->addWidget(addFiles);
  listButtons->addWidget(addFolder);
  layout->addLayout(listButtons);
  layout->addWidget(files_, 2);

  auto* how = new QHBoxLayout;
  auto* conversionLabel = new QLabel(QStringLiteral("转换方式(&M)："), this);
  conversions_ = new QComboBox(this);
  // Items go in table order, because request() uses the box's index as the position in the table;
  // the wordings below follow the same rule.
  for (const FileConversion& c : fileConversions()) conversions_->addItem(c.caption);
  conversionLabel->setBuddy(conversions_);
  auto* sourceLabel = new QLabel(QStringLiteral("原编码(&E)："), this);
  sources_ = new QComboBox(this);
  sourceLabel->setBuddy(sources_);
  how->addWidget(conversionLabel);
  how->addWidget(conversions_);
  how->addSpacing(12);
  how->addWidget(sourceLabel);
  how->addWidget(sources_);
  auto* wordingLabel = new QLabel(QStringLiteral("用词(&W)："), this);
  wordings_ = new QComboBox(this);
  for (const FileWording& w : fileWordings()) wordings_->addItem(w.caption);
  wordingLabel->setBuddy(wordings_);
  how->addSpacing(12);
  how->addWidget(wordingLabel);
  how->addWidget(wordings_);
  how->addStretch();
  layout->addLayout(how);
  // Connected only once conversions_ and wordings_ are filled: the first addItem moves the index
  // from -1 to 0 and would call conversionChanged, which uses the preview panes before they exist.
  connect(conversions_, &QComboBox::currentIndexChanged, this, &FilesDialog::conversionChanged);
  connect(sources_, &QComboBox::currentIndexChanged, this, &FilesDialog::conversionChanged);
  connect(wordings_, &QComboBox::currentIndexChanged, this, &FilesDialog::conversionChanged);

  auto* previewBox = new QGroupBox(QStringLiteral("预览（所选文件的开头几行）"), this);
  auto* preview = new QGridLayout(previewBox);
  before_ = new QPlainTextEdit(previewBox);
  after_ = new QPlainTextEdit(previewBox);
  for (QPlainTextEdit* pane : {before_, after_}) {
    pane->setReadOnly(true);
    pane->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next widget, so the keyboard is not held in a pane.
    pane->setTabChangesFocus(true);
  }
  auto* beforeLabel = new QLabel(QStringLiteral("转换前(&1)："), previewBox);
  auto* afterLabel = new QLabel(QStringLiteral("转换后(&2)："), previewBox);
  beforeLabel->setBuddy(before_);
  afterLabel->setBuddy(after_);
  previewProblem_ = new QLabel(previewBox);
  preview->addWidget(beforeLabel, 0, 0);
  preview->addWidget(afterLabel, 0, 1);
  preview->addWidget(before_, 1, 0);
  preview->addWidget(after_, 1, 1);
  preview->addWidget(previewProblem_, 2, 0, 1, 2);
  layout->addWidget(previewBox, 3);
  connect(files_, &QTreeWidget::currentItemChanged, this, &FilesDialog::showPreview);

  auto* outputBox = new QGroupBox(QStringLiteral("输出"), this);
  auto* output = new QGridLayout(outputBox);
  // The label is built from kBackupSuffix, the same constant startRun gives the engine, so the
  // name shown cannot drift from the one used.
  inPlace_ = new QRadioButton(QStringLiteral("原位置转换，原文件保留为备份 (文件名%1)(&I)")
                                  .arg(QLatin1String(kBackupSuffix)),
                              outputBox);
  intoFolder_ = new QRadioButton(QStringLiteral("转换到文件夹(&O)："), outputBox);
  folder_ = new QLineEdit(outputBox);
  browse_ = new QPushButton(QStringLiteral("浏览(&B)…"), outputBox);
  inPlace_->setChecked(true);
  output->addWidget(inPlace_, 0, 0, 1, 3);
  output->addWidget(intoFolder_, 1, 0);
  output->addWidget(folder_, 1, 1);
  output->addWidget(browse_, 1, 2);
  layout->addWidget(outputBox);
  auto outputChanged = [this] {
    folder_->setEnabled(intoFolder_->isChecked());
    browse_->setEnabled(intoFolder_->isChecked());
  };
  // Called once by hand, as the radio button was checked before the signal was connected; later
  // toggles call it themselves.
  outputChanged();
  connect(intoFolder_, &QRadioButton::toggled, this, outputChanged);
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("输出到文件夹"));
    if (!folder.isEmpty()) folder_->setText(folder);
  });

  progress_ = new QProgressBar(this);
  // The bar counts in thousandths, whatever the size of the batch, which keeps a 64-bit total out
  // of its int range.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  summary_ = new QLabel(this);
  summary_->setWordWrap(true);
  // Lets the user copy a failure's text.
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(progress_);
  layout->addWidget(summary_);

  auto* buttons = new QDialogButtonBox(this);
  convert_ = buttons->addButton(QStringLiteral("转换(&C)"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("取消(&X)"), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  convert_->setDefault(true);
  // Enabled by startRun, and set again from the runner's state when a run ends.
  cancel_->setEnabled(false);
  layout->addWidget(buttons);
  // The box's roles would close the dialog; these buttons do their own work.
  disconnect(buttons, nullptr, this, nullptr);
  connect(convert_, &QPushButton::clicked, this, &FilesDialog::convertFiles);
  connect(cancel_, &QPushButton::clicked, this, [this] { runner_->cancel(); });
  connect(close, &QPushButton::clicked, this, &FilesDialog::reject);

  resize(780, 620);
}

bool FilesDialog::busy() const { return runner_->busy(); }

// Builds the request from the boxes as they stand at the call. Both table boxes need a current
// item: an index of -1 would turn into a huge size_t and read outside the table.
cli::ConversionRequest FilesDialog::request() const {
  const FileConversion& conversion = fileConversions()[size_t(conversions_->currentIndex())];
  return requestFor(conversion, sources_->currentData().toUInt(),
                    &fileWordings()[size_t(wordings_->currentIndex())]);
}

// A conversion that offers a single source encoding does not detect, whatever that entry's value
// is.
bool FilesDialog::detecting() const {
  return sources_->count() > 1 && sources_->currentData().toUInt() == kDetectedEncoding;
}

// The output folder is given by device and inode, so a link to it or another spelling of its path
// still names the same folder. If stat fails, for instance because the folder does not exist yet,
// there is nothing to keep out of the walk and these fields stay unset.
cli::WalkSettings FilesDialog::walkSettings() const {
  cli::WalkSettings walk;
  walk.recursive = true;
  walk.backupSuffix = kBackupSuffix;
  struct stat st;
  const QByteArray folder = QFile::encodeName(folder_->text());
  // An output folder inside a folder of the list is not walked.
  if (intoFolder_->isChecked() && !folder.isEmpty() && stat(folder.constData(), &st) == 0) {
    walk.hasOutputFolder = true;
    walk.outputDevice = st.st_dev;
    walk.outputInode = st.st_ino;
  }
  return walk;
}

// Encodes the names as the file system has them, the form in which paths_ keeps and compares them.
void FilesDialog::addPaths(const QStringList& paths) {
  QByteArrayList bytes;
  for (const QString& path : paths) bytes.append(QFile::encodeName(path));
  addPaths(bytes);
}

// Duplicates are found by exact bytes, so /a and /a/ count as two paths. The list is planned again
// even when nothing new was added, which picks up changes on disk.
void FilesDialog::addPaths(const QByteArrayList& paths) {
  for (const QByteArray& path : paths) {
    if (!path.isEmpty() && !paths_.contains(path)) paths_.append(path);
  }
  listPlan();
  checkLosses();
}

// Plans all of paths_ afresh and replaces every row, keeping the selection where it can. The
// selected path has to be copied before files_ is cleared, since clearing deletes the items.
void FilesDialog::listPlan() {
  std::vector<std::string> arguments;
  for (const QByteArray& path : paths_) arguments.push_back(path.toStdString());
  plan_ = cli::planBatch(arguments, walkSettings());

  // The bytes of the selected file's name: two names that are not UTF-8 may look the same.
  const QByteArray selected =
      files_->currentItem() ? files_->currentItem()->data(FileColumn, Qt::UserRole).toByteArray()
                            : QByteArray();
  files_->clear();
  // Holds pointers to the items just deleted, so it has to be emptied together with the list.
  rows_.clear();
  const QString encoding = encodingName(inputCodePage(request()));
  QTreeWidgetItem* current = nullptr;
  for (const cli::PlannedFile& file : plan_.files) {
    auto* item = new QTreeWidgetItem(files_);
    item->setText(FileColumn, displayed(file.path));
    item->setData(FileColumn, Qt::UserRole, QByteArray::fromStdString(file.path));
    const bool convertible = file.status == cli::PlannedFile::Status::Convert;
    item->setText(EncodingColumn, convertible ? encoding : QString());
    if (convertible) {
      const DetectedFile found = detectFile(file.path);
      item->setText(DetectedColumn,
                    found.script.isEmpty() ? found.encoding : found.encoding + u' ' + found.script);
      // showPreview reads this back instead of detecting again; 0 means that no encoding was
      // found.
      item->setData(DetectedColumn, Qt::UserRole, found.codePage);
    }
    // The traditional format counts in units of 1024, with one decimal here: 1536 bytes show as
    // 1.5 kB.
    item->setText(SizeColumn, convertible
                                  ? QLocale().formattedDataSize(qint64(file.size), 1,
                                                                QLocale::DataSizeTraditionalFormat)
                                  : QString());
    item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(LostColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(ResultColumn, plannedText(file));
    item->setData(ResultColumn, Qt::UserRole, plannedText(file));  // why the engine skips it
    if (!file.reason.empty()) item->setToolTip(ResultColumn, displayed(file.reason));
    // A list for each path, so that a path planned twice has both its rows updated.
    rows_[QByteArray::fromStdString(file.path)].append(item);
    // Takes the first convertible row with the earlier path, or the first convertible row if
    // nothing was selected. With a, b and c listed and b selected, b stays current; if b has gone
    // or can no longer be converted, the top row is taken below.
    if (current == nullptr && (file.path == selected.toStdString() || selected.isEmpty()) &&
        convertible) {
      current = item;
    }
  }
  if (current == nullptr && files_->topLevelItemCount() > 0) current = files_->topLevelItem(0);
  files_->setCurrentItem(current);
  // Called directly as well, because currentItemChanged is not sent when the current item stays
  // the same, as with a list that was and remains empty.
  showPreview();
}

// An unknown path gives an empty list, so callers simply loop over nothing.
QList<QTreeWidgetItem*> FilesDialog::rowsOf(const std::string& path) const {
  return rows_.value(QByteArray::fromStdString(path));
}

// Serves all three boxes and the constructor. The source box is settled first, because the wording
// box, the encoding column, the preview and the dry run all depend on its value.
void FilesDialog::conversionChanged() {
  const FileConversion& conversion = fileConversions()[size_t(conversions_->currentIndex())];
  // The encodings this conversion reads, keeping the one chosen where it is among them.
  const std::vector<unsigned> encodings = sourceEncodings(conversion);
  // A change made in the source box itself leaves its entries as they are; only the other callers
  // can need a different set.
  if (sender() != sources_) {
    const QVariant chosen = sources_->currentData();
    // Clearing and refilling would emit currentIndexChanged and enter this method again with the
    // box half built.
    const QSignalBlocker quiet(sources_);
    sources_->clear();
    for (unsigned codePage : encodings) sources_->addItem(encodingName(codePage), codePage);
    // findData gives -1 when the new conversion does not read the encoding chosen before; max
    // turns that into 0, the first entry.
    sources_->setCurrentIndex(std::max(0, sources_->findData(chosen)));
  }
  sources_->setEnabled(encodings.size() > 1);
  wordings_->setEnabled(takesWording(conversion, sources_->currentData().toUInt()));
  const QString encoding = encodingName(inputCodePage(request()));
  for (const cli::PlannedFile& file : plan_.files) {
    // Rows that will not be converted keep their empty encoding cell, as listPlan left it.
    if (file.status != cli::PlannedFile::Status::Convert) continue;
    for (QTreeWidgetItem* item : rowsOf(file.path)) item->setText(EncodingColumn, encoding);
  }
  showPreview();
  checkLosses();
}

// Clears everything first, so that each early return below leaves no text of the file shown
// before. The current row is matched to its planned file by the path's bytes, and the first match
// ends the search.
void FilesDialog::showPreview() {
  before_->clear();
  after_->clear();
  previewProblem_->clear();
  QTreeWidgetItem* item = files_->currentItem();
  if (item == nullptr) return;
  const std::string path = item->data(FileColumn, Qt::UserRole).toByteArray().toStdString();
  for (const cli::PlannedFile& file : plan_.files) {
    if (file.path != path) continue;
    if (file.status != cli::PlannedFile::Status::Convert) {
      previewProblem_->setText(plannedText(file));
      return;
    }
    cli::ConversionRequest previewed = request();
    if (detecting()) {
      // Read as the engine will read it, in the encoding detected when it was listed.
      const unsigned found = item->data(DetectedColumn, Qt::UserRole).toUInt();
      // Follows detectForEngine: a script conversion accepts GBK or an encoding that
      // isScriptTextEncoding allows, and reads it from textEncoding, while a transcode reads it
      // from the from field. Big5 is thus refused for a script conversion but previewed for a
      // transcode.
      const bool script = previewed.command != Command::Transcode;
      if (found == 0) {
        previewProblem_->setText(QStringLiteral("无法判断编码：转换时将跳过"));
        return;
      }
      if (script && found != kCodePageGbk && !cli::isScriptTextEncoding(found)) {
        previewProblem_->setText(QStringLiteral("此编码不能同时容纳简体和繁体：转换时将跳过"));
        return;
      }
      (script ? previewed.textEncoding : previewed.from) = found;
    }
    // Only the local copy of the request carries the detected encoding; the boxes keep their
    // detect entry, so the next file is judged by its own.
    const FilePreview preview = previewFile(file.path, previewed);
    before_->setPlainText(preview.before);
    after_->setPlainText(preview.after);
    previewProblem_->setText(preview.problem);
    return;
  }
}

// The add buttons stay enabled during a conversion, so addPaths can come here while one runs;
// converting_ then keeps a dry run from being started over it.
void FilesDialog::checkLosses() {
  if (plan_.files.empty() || converting_) return;
  startRun(/*dryRun=*/true);
}

void FilesDialog::convertFiles() {
  // A relative folder would be taken from wherever the program was started: not what the user
  // sees, so it is refused.
  if (intoFolder_->isChecked() && !folder_->text().startsWith(u'/')) {
    summary_->setText(folder_->text().isEmpty()
                          ? QStringLiteral("请填写输出文件夹。")
                          : QStringLiteral("输出文件夹须是完整路径（以 / 开头）。"));
    folder_->setFocus();
    return;
  }
  // The files may have changed since they were listed: list them again as they are now.
  listPlan();
  // The list may have become empty just now; leaving before startRun keeps the controls unlocked.
  if (plan_.files.empty()) return;
  startRun(/*dryRun=*/false);
}

// Both kinds of run are set up here, so the dry run uses the same request and source encoding as
// the conversion it foretells. Only a real run locks the boxes, moves the bar and sets
// converting_.
void FilesDialog::startRun(bool dryRun) {
  cli::BatchSettings settings;
  settings.request = request();
  settings.source.detect = detecting();
  settings.dryRun = dryRun;
  // Either an output folder or a backup suffix is set, not both. The folder can be chosen but
  // still empty only in a dry run, since convertFiles refuses that; the dry run is then set up as
  // in place.
  if (intoFolder_->isChecked() && !folder_->text().isEmpty()) {
    settings.outputFolder = QFile::encodeName(folder_->text()).toStdString();
  } else {
    settings.backupSuffix = kBackupSuffix;
  }
  if (!dryRun) {
    // Only the finished callback clears this flag and unlocks the boxes, so a real run has to end
    // in that callback, whether it succeeds, fails or is cancelled.
    converting_ = true;
    convert_->setEnabled(false);
    conversions_->setEnabled(false);
    sources_->setEnabled(false);
    wordings_->setEnabled(false);
    summary_->setText(QStringLiteral("正在转换…"));
  }
  cancel_->setEnabled(true);

  BatchRunner::Callbacks callbacks;
  // The bar shows the conversion; the check of losses runs without it.
  if (!dryRun) {
    progress_->setValue(0);
    callbacks.progress = [this](uint64_t done, uint64_t total) {
      // With 1 of 3 done the bar stands at 333. A total of 0, as with nothing but empty files,
      // would divide by zero and counts as full instead.
      progress_->setValue(total == 0 ? 1000 : int(done * 1000 / total));
    };
  }
  // Looks the rows up when the result arrives rather than keeping item pointers, as listPlan may
  // have replaced the rows since the start. It changes widgets, so it has to be called on the GUI
  // thread.
  callbacks.fileFinished = [this, dryRun](const cli::FileResult& r) {
    for (QTreeWidgetItem* item : rowsOf(r.path)) {
      const QString planned = item->data(ResultColumn, Qt::UserRole).toString();
      // The result text is settled in steps, the later ones winning: the plan's own reason for a
      // skip or else the general outcome, then a verdict if there is one, then the reason for a
      // failure.
      item->setText(ResultColumn, r.outcome == Outcome::Skipped && !planned.isEmpty()
                                      ? planned
                                      : outcomeText(r.outcome, dryRun));
      if (const QString verdict = verdictText(r); !verdict.isEmpty()) {
        item->setText(ResultColumn, verdict);
      }
      // The engine's reason for a failure, in full: a tooltip alone is out of the keyboard's reach.
      if (r.outcome == Outcome::Failed && !r.reason.empty()) {
        item->setText(ResultColumn, QStringLiteral("失败：") + displayed(r.reason));
      }
      item->setToolTip(ResultColumn, displayed(r.reason));
      // Other outcomes leave the cell blank, so a 0 there means that no character was lost and not
      // that nothing was counted.
      const bool counted = r.outcome == Outcome::Converted || r.outcome == Outcome::AlreadyInTarget;
      item->setText(LostColumn, counted ? QString::number(r.lost) : QString());
      QStringList losses;
      for (const std::string& line : r.losses) losses.append(displayed(line));
      item->setToolTip(LostColumn, losses.join(u'\n'));
    }
  };
  callbacks.finished = [this, dryRun](const cli::BatchSummary& summary,
                                      const std::optional<std::string>& failure) {
    if (!dryRun) {
      converting_ = false;
      showPreview();  // of the file as it is now
      convert_->setEnabled(true);
      conversions_->setEnabled(true);
      // Restores the two conditions that conversionChanged sets, rather than enabling the boxes
      // outright.
      sources_->setEnabled(sources_->count() > 1);
      wordings_->setEnabled(takesWording(fileConversions()[size_t(conversions_->currentIndex())],
                                         sources_->currentData().toUInt()));
    }
    // Asks the runner, since another run may already be under way when this one reports its end.
    cancel_->setEnabled(runner_->busy());
    // Fills the bar only for a run that went to its end; a cancelled or failed one leaves it where
    // it stopped.
    if (!dryRun && !summary.cancelled && !failure) progress_->setValue(1000);
    if (failure) {
      summary_->setText(QStringLiteral("无法转换：") + displayed(*failure));
    } else if (!(dryRun && summary.cancelled)) {
      summary_->setText(summaryText(summary, dryRun));
    }
    emit runEnded();
  };
  runner_->start(plan_, std::move(settings), std::move(callbacks));
}

// Closing also ends a running dry run or conversion; QDialog::reject then hides the dialog.
void FilesDialog::reject() {
  // The file being converted is left as it was; the runner waits for its thread when destroyed.
  runner_->cancel();
  QDialog::reject();
}

}  // namespace hanverto
