#pragma once
// The dialog "转换文件": the files and folders the user brought (folders walked without
// following links), the conversion to apply, a preview of the selected file's first lines before
// and after, the characters each file would lose, where the output goes (in place with a backup,
// or into a folder), the run with its progress and Cancel, and a summary. The files are converted
// by the file engine (files/batch) on a thread of its own.

#include <QByteArrayList>
#include <QDialog>
#include <QStringList>
#include <optional>
#include <string>

#include "files/batch/batch_plan.h"
#include "files/stream_converter.h"
#include "ui/files_dialog/batch_runner.h"
#include "ui/files_dialog/file_list_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace hanverto {

class FilesDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FilesDialog(QWidget* parent = nullptr);
  ~FilesDialog() override;

  // Adds files and folders to the list and checks again what converting them would lose.
  // `paths` are the bytes of the names, which need not be UTF-8.
  void addPaths(const QByteArrayList& paths);
  void addPaths(const QStringList& paths);

  // The list's columns.
  enum Column {
    FileColumn = FileListModel::FileColumn,
    EncodingColumn = FileListModel::EncodingColumn,  // the encoding it is read in
    DetectedColumn = FileListModel::DetectedColumn,  // what the detector finds
    SizeColumn = FileListModel::SizeColumn,
    LostColumn = FileListModel::LostColumn,
    ResultColumn = FileListModel::ResultColumn
  };

  // Components, for the tests.
  QTreeView* files() const { return files_; }
  FileListModel* list() const { return model_; }
  QComboBox* conversions() const { return conversions_; }
  QComboBox* sources() const { return sources_; }
  QComboBox* wordings() const { return wordings_; }
  QPlainTextEdit* before() const { return before_; }
  QPlainTextEdit* after() const { return after_; }
  QLabel* previewProblem() const { return previewProblem_; }
  QRadioButton* inPlace() const { return inPlace_; }
  QRadioButton* intoFolder() const { return intoFolder_; }
  QLineEdit* folder() const { return folder_; }
  QPushButton* convertButton() const { return convert_; }
  QPushButton* cancelButton() const { return cancel_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* summary() const { return summary_; }
  BatchRunner* runner() const { return runner_; }

  // Whether a run (the check of losses or the conversion) is going on or about to start.
  bool busy() const;

  // The suffix of the backups an in-place conversion keeps.
  static constexpr const char* kBackupSuffix = ".bak";

 signals:
  // A run has ended and its results are shown.
  void runEnded();

 protected:
  void reject() override;

 private:
  void buildLayout();
  files::ConversionRequest request() const;
  bool detecting() const;  // each file's encoding is detected
  files::WalkSettings walkSettings() const;
  files::BatchSettings batchSettings(bool dryRun) const;
  void conversionChanged();
  void showPreview();
  void checkLosses();
  void convertFiles();
  void startRun(bool dryRun);
  // What the run finds, shown as it comes.
  void planned(const files::BatchPlan& plan);
  void looked(const std::vector<BatchRunner::FileLook>& looks);
  void filesFinished(const std::vector<BatchRunner::FileOutcome>& outcomes, bool dryRun);
  void runFinished(const files::BatchSummary& summary, const std::optional<std::string>& failure,
                   bool dryRun);
  QString readEncoding() const;  // the encoding column of a file not detected
  int currentRow() const;

  QByteArrayList paths_;
  bool converting_ = false;
  files::ConversionRequest running_;  // the request of the conversion going on

  QTreeView* files_;
  FileListModel* model_;
  QComboBox* conversions_;
  QComboBox* sources_;
  QComboBox* wordings_;
  QPlainTextEdit* before_;
  QPlainTextEdit* after_;
  QLabel* previewProblem_;
  QRadioButton* inPlace_;
  QRadioButton* intoFolder_;
  QLineEdit* folder_;
  QPushButton* browse_;
  QPushButton* convert_;
  QPushButton* cancel_;
  QProgressBar* progress_;
  QLabel* summary_;
  BatchRunner* runner_;
};

}  // namespace hanverto
