#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace turnova {

// Mouse handlers of a control; X and Y are in the control's own coordinates (its left edge is
// X 0). Shift holds the keyboard modifiers at the time.
using MouseEvent = std::function<void(QObject* Sender, Qt::MouseButton Button,
                                      Qt::KeyboardModifiers Shift, int X, int Y)>;
using MouseMoveEvent =
    std::function<void(QObject* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

// A cell of row ARow is becoming the current one; clearing CanSelect would refuse it.
using SelectCellEvent = std::function<void(QObject* Sender, int ACol, int ARow, bool& CanSelect)>;

// Files dropped from another program (a file manager), as full local paths in the file
// system's bytes.
using DropFilesEvent = std::function<void(QObject* Sender, const std::vector<std::string>& Paths)>;

}  // namespace turnova
