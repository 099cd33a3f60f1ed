/*
 * Makes audio fixtures by running ffmpeg through the shell, and turns UTF-8 text into the bytes a
 * tag may hold, so that tests can search a file's raw content for them.
 */
#include "tests/library/tagged_files.h"

#include <QString>
#include <cstdlib>
#include <stdexcept>

namespace turnova::test {

void MakeAudio(const std::string& path, const std::string& codec, const std::string& options) {
  // The path stands in single quotes and so must not contain one; options is left unquoted so that
  // the shell splits it into arguments.
  const std::string command =
      "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
      "-ac 2 -map_metadata -1 -fflags +bitexact -flags:a +bitexact -c:a " +
      codec + (codec == "libmp3lame" ? " -write_xing 1 -id3v2_version 0 -write_id3v1 0" : "") +
      " " + options + " '" + path + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
}

bool HoldsBytes(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::string Utf16Le(const std::string& utf8) {
  const QString text = QString::fromStdString(utf8);
  std::string bytes;
  for (const QChar c : text) {
    // Low byte first: ç, U+00E7, becomes E7 00.
    bytes += static_cast<char>(c.unicode() & 0xFF);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes;
}

std::string Latin1(const std::string& utf8) {
  return QString::fromStdString(utf8).toLatin1().toStdString();
}

}  // namespace turnova::test
