#pragma once
// Reading and writing the files the files-dialog tests convert, byte for byte.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace hanverto::test_support {

// The file's bytes, or "(missing)" when it cannot be read.
inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(missing)";
  return file.readAll();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace hanverto::test_support
