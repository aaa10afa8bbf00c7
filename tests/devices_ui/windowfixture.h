#pragma once
// What the device window tests do through a window's named controls: find
// them, type and commit a value as the user does, choose an entry, and read
// the bits the window posted to the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/editnum.h"
#include "tests/common/componentfixture.h"

namespace trevum::testing {

template <class Window>
struct WindowControls {
  QPointer<Window> w;
  RecordingMainForm* mf = nullptr;

  template <class T>
  T* find(const char* name) const {
    T* c = w->template findChild<T*>(name);
    EXPECT_TRUE(c) << name;
    return c;
  }
  TEditNum* edit(const char* name) const { return find<TEditNum>(name); }
  // Typed and committed with Enter.
  void type(const char* name, const char* text) const {
    TEditNum* e = edit(name);
    e->setText(text);
    e->KeyDown(Qt::Key_Return, Qt::NoModifier);
  }
  std::string shown(const char* name) const { return edit(name)->text().toStdString(); }
  void choose(const char* box, const char* text) const {
    auto* b = find<QComboBox>(box);
    const int i = b->findText(text);
    ASSERT_GE(i, 0) << text;
    b->setCurrentIndex(i);
  }
  // The update bits posted since the last call.
  std::vector<std::uintptr_t> posts() const {
    QApplication::processEvents();
    std::vector<std::uintptr_t> bits;
    for (const auto& m : mf->target.received)
      if (m.msg == WM_VALUE_CHANGED) bits.push_back(m.wParam);
    mf->target.received.clear();
    return bits;
  }
};

// Arrow presses in `field`, bound to `value` (a table entry), up to the
// table's last entry and down to its first: each press, after the window's
// snap, moves to another entry, by at most `maxMove` entries.
inline void walkTable(TEditNum& field, const std::vector<double>& table, const double& value, int maxMove) {
  auto indexOf = [&](double v) {
    for (std::size_t i = 0; i < table.size(); ++i)
      if (std::fabs(table[i] - v) < 1e-9) return int(i);
    return -1;
  };
  field.setValue();
  for (int key : {Qt::Key_Up, Qt::Key_Down}) {
    const int end = key == Qt::Key_Up ? int(table.size()) - 1 : 0;
    for (int steps = 0;; ++steps) {
      const int at = indexOf(value);
      ASSERT_GE(at, 0) << value;
      if (at == end) break;
      ASSERT_LT(steps, 2 * int(table.size())) << "stuck";
      field.KeyDown(key, Qt::NoModifier);
      const int next = indexOf(value);
      ASSERT_GE(next, 0) << value;
      const int moved = key == Qt::Key_Up ? next - at : at - next;
      EXPECT_GE(moved, 1) << table[std::size_t(at)];
      EXPECT_LE(moved, maxMove) << table[std::size_t(at)];
    }
  }
}

}  // namespace trevum::testing
