#pragma once
// For any test: an environment variable set for a while, and a whole file
// read or written as bytes. Links nothing of the program.
#include <QByteArray>
#include <QtGlobal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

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
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace trevum::testing
