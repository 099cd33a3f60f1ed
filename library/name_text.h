#pragma once

#include <QString>
#include <string_view>

namespace turnova {

// A file name or path as a person reads it. The file system keeps names as bytes: most are
// UTF-8, but names copied from older systems often hold Latin-1 accents, and any byte but "/"
// and NUL is allowed. Valid UTF-8 reads as itself; every other byte reads as its Latin-1
// character (bytes 0x80 to 0x9F, control characters there, as U+FFFD). The text only shows a
// name: the path the program opens and saves is always the bytes themselves.
QString name_text(std::string_view bytes);

}  // namespace turnova
