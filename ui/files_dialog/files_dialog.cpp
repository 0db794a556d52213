/*
 * Lets the user gather files and folders, choose a conversion, preview it and run it. Paths
 * collect in paths_; adding paths or changing the conversion starts a dry run that counts losses,
 * unless a conversion is under way. Dry and real runs both go through startRun, whose callbacks
 * build the rows (planned), update them by index (looked, filesFinished) and close the run
 * (runFinished). converting_ marks a real run, and the preview is drawn from the current row and
 * the state the callbacks left in it.
 */
#include "ui/files_dialog/files_dialog.h"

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
#include <QTreeView>
#include <QFontMetrics>
#include <QVBoxLayout>

#include "conversion/encodings.h"
#include "files/batch/batch_conversion.h"
#include "files/script_text_converter.h"
#include "ui/files_dialog/batch_runner.h"
#include "ui/files_dialog/file_conversions.h"
#include "ui/files_dialog/file_detection.h"
#include "ui/files_dialog/file_drop_filter.h"
#include "ui/files_dialog/file_list_texts.h"
#include "ui/files_dialog/file_preview.h"

namespace hanverto {
namespace {

using Outcome = files::FileResult::Outcome;

QString summaryText(const files::BatchSummary& s, bool dryRun) {
  QString text = dryRun ? QStringLiteral("预计：%1 个文件将转换").arg(s.converted)
                        : QStringLiteral("已转换 %1 个文件").arg(s.converted);
  text += QStringLiteral("，%1 个已是目标编码，%2 个跳过，%3 个失败，")
              .arg(s.alreadyInTarget)
              .arg(s.skipped)
              .arg(s.failed);
  text += dryRun ? QStringLiteral("将丢失 %1 个字符").arg(s.charactersLost)
                 : QStringLiteral("丢失 %1 个字符").arg(s.charactersLost);
  // The counts stay behind the notice, since files finished before the cancel remain converted.
  if (s.cancelled) text = QStringLiteral("已取消（正在转换的文件未改动）。") + text;
  return text;
}

QString sizeText(uint64_t size) {
  // Units are powers of 1024 with one decimal, so 1536 bytes are shown as 1.5 of the next unit.
  return QLocale().formattedDataSize(qint64(size), 1, QLocale::DataSizeTraditionalFormat);
}

QString detectedText(const DetectedFile& found) {
  return found.script.isEmpty() ? found.encoding : found.encoding + u' ' + found.script;
}

// The code page the engine names by its preferred name, 0 when none.
unsigned codePageNamed(const std::string& name) {
  // The name must match exactly. filesFinished takes the 0 to mean that the code page asked for
  // stays in force.
  for (const Encoding& e : encodings()) {
    if (name == e.name) return e.number;
  }
  return 0;
}

// The last name of a path.
QString lastName(const std::string& path) {
  // "/data/a.txt" gives "a.txt"; a path without a slash is taken whole.
  const size_t slash = path.rfind('/');
  return displayedPath(slash == std::string::npos ? path : path.substr(slash + 1));
}

// The result column of a file the engine is done with.
QString resultText(const files::FileResult& r, const QString& planned, bool dryRun) {
  // Left alone for what its text is: the rule's own reason.
  if (const QString verdict = verdictText(r); !verdict.isEmpty()) return verdict;
  switch (r.outcome) {
    case Outcome::Converted:
      // A backup is named only after a real run that made one; a dry run falls through to the
      // general wording.
      if (!dryRun && !r.backup.empty())
        return QStringLiteral("已转换，备份为 ") + lastName(r.backup);
      return outcomeText(r.outcome, dryRun);
    case Outcome::Skipped:
      // The text the list already showed for a file ruled out by the plan is kept, so the row does
      // not change its wording when the run ends.
      if (!planned.isEmpty()) return planned;
      return QStringLiteral("跳过：") + shortReason(r.reason, r.path);
    case Outcome::SkippedUnsure:
      return QStringLiteral("跳过：") + shortReason(r.reason, r.path);
    case Outcome::Failed:
      return QStringLiteral("失败：") + shortReason(r.reason, r.path);
    default:
      return outcomeText(r.outcome, dryRun);
  }
}

}  // namespace

FilesDialog::FilesDialog(QWidget* parent) : QDialog(parent), runner_(new BatchRunner(this)) {
  setObjectName(QStringLiteral("FilesDialog"));
  setWindowTitle(QStringLiteral("转换文件"));
  buildLayout();
  auto* drops = new FileDropFilter(this);
  drops->watch(this);
  // The list's viewport takes drops itself, so watching the dialog alone would miss files dropped
  // on the list.
  drops->watch(files_->viewport());
  connect(drops, &FileDropFilter::dropped, this,
          qOverload<const QByteArrayList&>(&FilesDialog::addPaths));
  // Has to come after buildLayout, because it reads the combo boxes and the model. It also fills
  // the source encodings for the first time; with paths_ still empty, no run starts.
  conversionChanged();
}

FilesDialog::~FilesDialog() = default;

void FilesDialog::buildLayout() {
  auto* layout = new QVBoxLayout(this);

  auto* filesLabel = new QLabel(QStringLiteral("文件(&F)："), this);
  files_ = new QTreeView(this);
  files_->setObjectName(QStringLiteral("files"));
  model_ = new FileListModel(this);
  files_->setModel(model_);
  files_->setRootIsDecorated(false);
  files_->setItemsExpandable(false);
  files_->setUniformRowHeights(true);
  files_->setAllColumnsShowFocus(true);
  // Cutting in the middle keeps both the beginning of a path and the file name's ending readable.
  files_->setTextElideMode(Qt::ElideMiddle);
  // Widths fixed from the longest texts a column holds, never measured over the rows: a list of
  // thousands of files is not laid out again as each row changes. The names and the results
  // share what is left.
  QHeaderView* header = files_->header();
  header->setStretchLastSection(false);
  header->setMinimumSectionSize(8);
  const QFontMetrics metrics = files_->fontMetrics();
  const int pad = 2 * metrics.horizontalAdvance(u'M');
  // The widest sample text decides, plus the width of two letters M as margin.
  auto widthOf = [&](std::initializer_list<QString> texts) {
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, metrics.horizontalAdvance(t));
    return widest + pad;
  };
  // The general mode comes first, as it applies to all columns and would undo the two stretched
  // ones.
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(ResultColumn, QHeaderView::Stretch);
  header->resizeSection(EncodingColumn, widthOf({QStringLiteral("编码"), QStringLiteral("GB18030")}));
  header->resizeSection(DetectedColumn,
                        widthOf({QStringLiteral("检测结果"), QStringLiteral("UTF-16LE 简繁混合")}));
  header->resizeSection(SizeColumn, widthOf({QStringLiteral("大小"), QStringLiteral("999.9 KB")}));
  header->resizeSection(LostColumn, widthOf({QStringLiteral("丢失字符"), QStringLiteral("99999")}));
  filesLabel->setBuddy(files_);
  auto* addFiles = new QPushButton(QStringLiteral("添加文件(&A)…"), this);
  auto* addFolder = new QPushButton(QStringLiteral("添加文件夹(&D)…"), this);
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
  // Items are added in the order of fileConversions(), because request() uses the combo box index
  // as an index into that list. Sorting the items would select the wrong conversion. The wordings
  // below follow the same rule.
  for (const FileConversion& c : fileConversions()) conversions_->addItem(c.caption);
  conversionLabel->setBuddy(conversions_);
  auto* sourceLabel = new QLabel(QStringLiteral("原编码(&E)："), this);
  sources_ = new QComboBox(this);
  // As wide as its longest item ("自动检测"), whichever items the conversion offers.
  sources_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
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
  // Connected only after the combo boxes are filled: the first item added changes the current
  // index, and conversionChanged would then run before the preview and the other widgets exist.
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
  // Needs the model to be set already, since setModel gives the view a new selection model and a
  // connection to the earlier one would stay silent.
  connect(files_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &FilesDialog::showPreview);

  auto* outputBox = new QGroupBox(QStringLiteral("输出"), this);
  auto* output = new QGridLayout(outputBox);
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
  // Called once by hand, as toggled reports only later changes. The two radio buttons share a
  // parent and exclude each other, so watching one of them is enough.
  outputChanged();
  connect(intoFolder_, &QRadioButton::toggled, this, outputChanged);
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("输出到文件夹"));
    if (!folder.isEmpty()) folder_->setText(folder);
  });

  progress_ = new QProgressBar(this);
  // Progress is shown in thousandths, so that the 64-bit totals of a run never have to fit the
  // bar's int range.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  summary_ = new QLabel(this);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(progress_);
  layout->addWidget(summary_);

  auto* buttons = new QDialogButtonBox(this);
  convert_ = buttons->addButton(QStringLiteral("转换(&C)"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("取消(&X)"), QDialogButtonBox::ActionRole);
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  convert_->setDefault(true);
  cancel_->setEnabled(false);
  layout->addWidget(buttons);
  // The box's roles would close the dialog; these buttons do their own work.
  disconnect(buttons, nullptr, this, nullptr);
  connect(convert_, &QPushButton::clicked, this, &FilesDialog::convertFiles);
  connect(cancel_, &QPushButton::clicked, this, [this] { runner_->cancel(); });
  connect(close, &QPushButton::clicked, this, &FilesDialog::reject);

  resize(900, 640);
}

bool FilesDialog::busy() const { return runner_->busy(); }

// Built afresh from the combo boxes at each call, so it changes with them. A real run therefore
// keeps its own copy in running_.
files::ConversionRequest FilesDialog::request() const {
  const FileConversion& conversion = fileConversions()[size_t(conversions_->currentIndex())];
  return requestFor(conversion, sources_->currentData().toUInt(),
                    &fileWordings()[size_t(wordings_->currentIndex())]);
}

// With a single source encoding on offer there is nothing to detect, whatever that item's value.
bool FilesDialog::detecting() const {
  return sources_->count() > 1 && sources_->currentData().toUInt() == kDetectedEncoding;
}

// An empty name means that the encoding differs from file to file; callers then fill the column
// from each file's detection.
QString FilesDialog::readEncoding() const {
  return detecting() ? QString() : encodingName(inputCodePage(request()));
}

int FilesDialog::currentRow() const {
  const QModelIndex current = files_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// The output folder is identified by device and inode, so another spelling of its path or a link
// to it is recognised too. If it does not exist yet, stat fails and there is nothing to leave out.
files::WalkSettings FilesDialog::walkSettings() const {
  files::WalkSettings walk;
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

void FilesDialog::addPaths(const QStringList& paths) {
  QByteArrayList bytes;
  for (const QString& path : paths) bytes.append(QFile::encodeName(path));
  addPaths(bytes);
}

// Repeats are found by comparing bytes, so two spellings of one path both stay. Paths added during
// a conversion are kept, but checkLosses holds back, and they enter the list with the next run.
void FilesDialog::addPaths(const QByteArrayList& paths) {
  for (const QByteArray& path : paths) {
    if (!path.isEmpty() && !paths_.contains(path)) paths_.append(path);
  }
  checkLosses();
}

void FilesDialog::conversionChanged() {
  const FileConversion& conversion = fileConversions()[size_t(conversions_->currentIndex())];
  // The encodings this conversion reads, keeping the one chosen where it is among them.
  const std::vector<unsigned> encodings = sourceEncodings(conversion);
  // When the user picked a source encoding, the list of them is still right, and refilling it
  // would only disturb the box that sent the signal.
  if (sender() != sources_) {
    const QVariant chosen = sources_->currentData();
    // Without the blocker, clearing and refilling the box would call conversionChanged again from
    // within itself.
    const QSignalBlocker quiet(sources_);
    sources_->clear();
    for (unsigned codePage : encodings) sources_->addItem(encodingName(codePage), codePage);
    // findData returns -1 when the new conversion does not offer the earlier choice; the first
    // item is taken then.
    sources_->setCurrentIndex(std::max(0, sources_->findData(chosen)));
  }
  sources_->setEnabled(encodings.size() > 1);
  // Read after the box is refilled, because the wording may depend on the source encoding now
  // selected.
  wordings_->setEnabled(takesWording(conversion, sources_->currentData().toUInt()));
  const QString encoding = readEncoding();
  for (int i = 0; i < model_->rowCount(); ++i) {
    FileRow& row = model_->editRow(i);
    if (!row.convertible) continue;
    // Under detection a file keeps the encoding already found for it; otherwise the encoding
    // chosen for the whole list is shown.
    row.encoding = encoding.isEmpty() && row.detectionKnown && row.detectedCodePage != 0
                       ? encodingName(row.detectedCodePage)
                       : encoding;
    // The stored result belongs to the earlier conversion. Clearing the mark makes showPreview try
    // the new one on the file as it is now.
    row.converted = false;
  }
  model_->updateAll();
  showPreview();
  checkLosses();
}

void FilesDialog::showPreview() {
  // Emptied first, so that each early return below leaves no text of the file shown before.
  before_->clear();
  after_->clear();
  previewProblem_->clear();
  const int current = currentRow();
  if (current < 0) return;
  const FileRow& row = model_->row(current);
  if (!row.convertible) {
    previewProblem_->setText(row.planned);
    return;
  }
  FilePreview preview;
  if (row.converted) {
    // Converted: the text it was read from (the backup, in place) and the text written, each in
    // its own encoding.
    preview = previewConverted(row.readFrom.toStdString(), row.readCodePage,
                               row.writtenTo.toStdString(), row.writtenCodePage, 20, row.named);
  } else {
    files::ConversionRequest previewed = request();
    if (detecting()) {
      // Read as the engine will read it, in the encoding the detector finds.
      if (!row.detectionKnown) {
        previewProblem_->setText(QStringLiteral("正在检测编码…"));
        return;
      }
      const unsigned found = row.detectedCodePage;
      // A transcoding request holds the input encoding in `from`, a script conversion in
      // `textEncoding`; this decides which of them receives the detected one.
      const bool script = previewed.command != Command::Transcode;
      if (found == 0) {
        previewProblem_->setText(QStringLiteral("无法判断编码：转换时将跳过"));
        return;
      }
      if (script && found != kCodePageGbk && !files::isScriptTextEncoding(found)) {
        previewProblem_->setText(QStringLiteral("此编码不能同时容纳简体和繁体：转换时将跳过"));
        return;
      }
      (script ? previewed.textEncoding : previewed.from) = found;
    }
    // Links are followed only for a file the user named directly, not for one found while walking
    // a folder.
    preview = previewFile(row.path.toStdString(), previewed, 20, row.named);
  }
  before_->setPlainText(preview.before);
  after_->setPlainText(preview.after);
  previewProblem_->setText(preview.problem);
}

// Only a real run holds back the check. A check still in progress does not, so the latest paths
// and settings are the ones looked at.
void FilesDialog::checkLosses() {
  if (paths_.isEmpty() || converting_) return;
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
  if (paths_.isEmpty()) return;
  // The run lists the files again as they are now: they may have changed since they were listed.
  startRun(/*dryRun=*/false);
}

// Either an output folder or a backup suffix is set, never both. An empty folder field falls back
// to the in-place settings, which only a dry run can meet, since convertFiles refuses to go on
// without a folder.
files::BatchSettings FilesDialog::batchSettings(bool dryRun) const {
  files::BatchSettings settings;
  settings.request = request();
  settings.source.detect = detecting();
  settings.dryRun = dryRun;
  if (intoFolder_->isChecked() && !folder_->text().isEmpty()) {
    settings.outputFolder = QFile::encodeName(folder_->text()).toStdString();
  } else {
    settings.backupSuffix = kBackupSuffix;
  }
  return settings;
}

void FilesDialog::startRun(bool dryRun) {
  BatchRunner::Job job;
  for (const QByteArray& path : paths_) job.arguments.push_back(path.toStdString());
  job.walk = walkSettings();
  job.settings = batchSettings(dryRun);
  // Controls are locked only for a real run. During a check they stay usable, and changing the
  // conversion starts another check.
  if (!dryRun) {
    converting_ = true;
    // filesFinished works out from this copy which encodings each converted file was read and
    // written in.
    running_ = job.settings.request;
    convert_->setEnabled(false);
    conversions_->setEnabled(false);
    sources_->setEnabled(false);
    wordings_->setEnabled(false);
    summary_->setText(QStringLiteral("正在转换…"));
    progress_->setValue(0);
  }
  cancel_->setEnabled(true);

  BatchRunner::Callbacks callbacks;
  callbacks.planned = [this](const files::BatchPlan& plan) { planned(plan); };
  callbacks.looked = [this](const std::vector<BatchRunner::FileLook>& looks) { looked(looks); };
  // The bar shows the conversion; the check of losses runs without it.
  if (!dryRun) {
    callbacks.progress = [this](uint64_t done, uint64_t total) {
      // A run with nothing to do counts as complete, which also avoids dividing by zero. With 3 of
      // 8 done the bar stands at 375.
      progress_->setValue(total == 0 ? 1000 : int(done * 1000 / total));
    };
  }
  callbacks.filesFinished = [this, dryRun](const std::vector<BatchRunner::FileOutcome>& o) {
    filesFinished(o, dryRun);
  };
  callbacks.finished = [this, dryRun](const files::BatchSummary& summary,
                                      const std::optional<std::string>& failure) {
    runFinished(summary, failure, dryRun);
  };
  // Comes last: the controls and running_ must be ready before callbacks arrive, and job and
  // callbacks are given away here.
  runner_->start(std::move(job), std::move(callbacks));
}

void FilesDialog::planned(const files::BatchPlan& plan) {
  // The selection is remembered by path, because row numbers lose their meaning once the new plan
  // replaces the rows.
  const int current = currentRow();
  const QByteArray selected = current >= 0 ? model_->row(current).path : QByteArray();
  const QString encoding = readEncoding();
  std::vector<FileRow> rows;
  rows.reserve(plan.files.size());
  for (const files::PlannedFile& file : plan.files) {
    FileRow row;
    row.path = QByteArray::fromStdString(file.path);
    row.name = listedName(file);
    row.fullName = displayedPath(file.path);
    row.convertible = file.status == files::PlannedFile::Status::Convert;
    row.named = file.below.empty();
    row.planned = plannedText(file);
    // Empty for a file with nothing to report yet. looked and runFinished rely on that to tell
    // rows without an outcome from finished ones.
    row.result = row.planned;
    if (!file.reason.empty()) row.resultTip = displayedPath(file.reason);
    if (row.convertible) {
      row.encoding = encoding;
      row.size = sizeText(file.size);
    }
    rows.push_back(std::move(row));
  }
  // A file's detection stays until it is detected again: the list does not blink.
  for (FileRow& row : rows) {
    // Reads the old rows, so it must run before setRows. A path can stand in several rows; the
    // first one with a known detection is used.
    for (int i : model_->rowsOf(row.path)) {
      const FileRow& before = model_->row(i);
      if (!before.detectionKnown) continue;
      row.detected = before.detected;
      row.detectedCodePage = before.detectedCodePage;
      row.detectionKnown = true;
      // An encoding fixed by the user wins; the detected name fills the column only when detection
      // is on.
      if (row.convertible && encoding.isEmpty() && row.detectedCodePage != 0)
        row.encoding = encodingName(row.detectedCodePage);
      break;
    }
  }
  model_->setRows(std::move(rows));
  int chosen = -1;
  // Looks for the file selected before or, without a selection, for the first convertible one.
  // With rows link, a, b, a selected b gives 2 and no selection gives 1. If the selected file is
  // gone or no longer convertible, row 0 is taken.
  for (int i = 0; i < model_->rowCount() && chosen < 0; ++i) {
    if (model_->row(i).convertible && (selected.isEmpty() || model_->row(i).path == selected))
      chosen = i;
  }
  if (chosen < 0 && model_->rowCount() > 0) chosen = 0;
  if (chosen >= 0) {
    files_->setCurrentIndex(model_->index(chosen, FileColumn));
  }
  // Also needed when the list came out empty, to clear the panes.
  showPreview();
}

void FilesDialog::looked(const std::vector<BatchRunner::FileLook>& looks) {
  const bool detected = detecting();
  const int current = currentRow();
  bool currentChanged = false;
  // Starts as an empty range and grows with each row touched: looks at rows 4, 2 and 7 give one
  // update from 2 to 7 instead of three.
  int first = model_->rowCount(), last = -1;
  for (const BatchRunner::FileLook& look : looks) {
    const int i = int(look.index);
    // An index past the end of the list has no row to update and is passed over.
    if (i >= model_->rowCount()) continue;
    FileRow& row = model_->editRow(i);
    row.detected = detectedText(look.found);
    row.detectedCodePage = look.found.codePage;
    row.detectionKnown = true;
    row.size = sizeText(look.size);
    // Once a result is in, the row may already show the encoding the engine really used, which a
    // look must not overwrite.
    if (detected && row.result.isEmpty())
      row.encoding = look.found.codePage != 0 ? encodingName(look.found.codePage) : QString();
    first = std::min(first, i);
    last = std::max(last, i);
    currentChanged = currentChanged || i == current;
  }
  model_->updateRows(first, last);
  // A converted row is previewed from the files of its run, so detection does not affect it.
  if (currentChanged && detected && !model_->row(current).converted) showPreview();
}

void FilesDialog::filesFinished(const std::vector<BatchRunner::FileOutcome>& outcomes,
                                bool dryRun) {
  const int current = currentRow();
  bool currentConverted = false;
  int first = model_->rowCount(), last = -1;
  for (const BatchRunner::FileOutcome& o : outcomes) {
    const int i = int(o.index);
    if (i >= model_->rowCount()) continue;
    const files::FileResult& r = o.result;
    FileRow& row = model_->editRow(i);
    // Must be given the text from planned, which is still in row.planned although row.result is
    // replaced here.
    row.result = resultText(r, row.planned, dryRun);
    row.resultTip = displayedPath(r.reason);
    // The encoding the engine read it in, when it names one.
    if (row.convertible && !r.encoding.empty() && r.encoding != "-")
      row.encoding = QString::fromStdString(r.encoding);
    // A count of lost characters means something only for text that was converted or found to be
    // in the target encoding. Such a file shows even a 0, while a skipped or failed one shows
    // nothing.
    const bool counted = r.outcome == Outcome::Converted || r.outcome == Outcome::AlreadyInTarget;
    row.lost = counted ? QString::number(r.lost) : QString();
    QStringList losses;
    for (const std::string& line : r.losses) losses.append(shortReason(line, r.path));
    row.lostTip = losses.join(u'\n');
    if (!dryRun && r.outcome == Outcome::Converted) {
      files::ConversionRequest done = running_;
      const unsigned read = codePageNamed(r.encoding);
      // Under detection the request does not say what this file was read as, so the engine's name
      // replaces its input encoding. If the name is unknown, the requested encoding stays.
      if (read != 0) (done.command == Command::Transcode ? done.from : done.textEncoding) = read;
      row.converted = true;
      // In place, the backup holds the text that was read and the path the text written. Into a
      // folder, the path holds the text read and the output the text written.
      row.readFrom = QByteArray::fromStdString(r.backup.empty() ? r.path : r.backup);
      row.writtenTo = QByteArray::fromStdString(r.output.empty() ? r.path : r.output);
      row.readCodePage = inputCodePage(done);
      row.writtenCodePage = outputCodePage(done);
      currentConverted = currentConverted || i == current;
    } else {
      // A dry run's outcome clears the mark as well, so that the next preview shows what the
      // conversion would do.
      row.converted = false;
    }
    first = std::min(first, i);
    last = std::max(last, i);
  }
  model_->updateRows(first, last);
  // A dry run changes no file, so only a real conversion of the current row calls for a new
  // preview.
  if (currentConverted) showPreview();
}

void FilesDialog::runFinished(const files::BatchSummary& summary,
                              const std::optional<std::string>& failure, bool dryRun) {
  if (!dryRun && summary.cancelled) {
    // The files the run did not reach are as they were.
    for (int i = 0; i < model_->rowCount(); ++i) {
      FileRow& row = model_->editRow(i);
      // An empty result marks the rows no outcome reached; files finished before the cancel keep
      // theirs.
      if (row.convertible && row.result.isEmpty())
        row.result = outcomeText(Outcome::Cancelled, false);
    }
    model_->updateAll();
  }
  if (!dryRun) {
    converting_ = false;
    showPreview();  // of the file as it is now
    convert_->setEnabled(true);
    conversions_->setEnabled(true);
    // The boxes are enabled by the same rules as in conversionChanged, not simply switched on: a
    // conversion with one source encoding keeps its box locked.
    sources_->setEnabled(sources_->count() > 1);
    wordings_->setEnabled(takesWording(fileConversions()[size_t(conversions_->currentIndex())],
                                       sources_->currentData().toUInt()));
  }
  // Stays enabled if the runner is at work again by now.
  cancel_->setEnabled(runner_->busy());
  // Rounding down can leave the bar short of its end, so success fills it. After a cancel or a
  // failure it stays where the run stopped.
  if (!dryRun && !summary.cancelled && !failure) progress_->setValue(1000);
  if (failure) {
    summary_->setText(QStringLiteral("无法转换：") + shortReason(*failure, {}));
    summary_->setToolTip(displayedPath(*failure));
  } else if (!(dryRun && summary.cancelled)) {
    summary_->setText(summaryText(summary, dryRun));
  }
  // Sent last, for dry and real runs alike, so that a receiver finds the controls and the summary
  // in their final state.
  emit runEnded();
}

// Escape and the window's own close button come here through QDialog, just as the dialog's button
// does, so each of these ways out cancels the run.
void FilesDialog::reject() {
  // The file being converted is left as it was; the runner waits for its thread when destroyed.
  runner_->cancel();
  QDialog::reject();
}

}  // namespace hanverto
