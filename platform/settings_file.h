#pragma once

#include <QSettings>
#include <memory>
#include <optional>
#include <string>

namespace turnova {

// The user's settings file, ~/.config/Sorvelo/Turnova.conf (under $XDG_CONFIG_HOME when set).
std::string SettingsFilePath();

// Why the settings file cannot be used, or nothing when it can (it is a regular file, or there
// is none yet). Anything else, a FIFO above all, would block the program as soon as it is read.
std::optional<std::string> SettingsFileProblem();

// The settings file opened, or nothing when it cannot be used: the defaults hold then, and
// nothing is written.
std::unique_ptr<QSettings> OpenSettingsFile();

}  // namespace turnova
