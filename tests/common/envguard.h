#pragma once
// For any test: an environment variable set for a while, and a whole file
// read or written as bytes (written through the program's own safe writer).
#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/textfile.h"

namespace trevum::testing {

// Sets an environment variable (or removes it) and puts the old value back.
class EnvGuard {
 public:
  EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name).toStdString();
    set(value);
  }
  ~EnvGuard() { set(old_); }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  void set(const std::optional<std::string>& v) {
    if (v)
      qputenv(name_, QByteArray::fromStdString(*v));
    else
      qunsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  if (!TextFile::saveBytes(path, text)) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace trevum::testing
