/*
 * Converts controller mappings between JSON text and ControllerMapping. readMapping parses the
 * text, checks the top-level fields, then has readList run readInput or readOutput on each entry;
 * the first fault ends the reading, and its byte offset becomes the line in the message. No partly
 * read mapping is ever returned. writeMapping goes the other way and leaves out input fields that
 * hold their defaults, which the reader fills in again.
 */
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "controllers/actions.h"
#include "controllers/json_lines.h"
#include "controllers/mapping.h"

namespace turnova {

namespace {

// What is wrong with one part of the file, and where that part starts.
struct Fault {
  std::string what;
  std::size_t offset = 0;
};

// A byte from a number or a text such as "0x90" or "144".
std::optional<int> byteValue(const QJsonValue& value) {
  if (value.isDouble()) {
    const double number = value.toDouble();
    // The range is tested first, so the cast is only made on a number an int can hold. A fraction
    // such as 144.5 is refused, not rounded.
    if (number < 0 || number > 255 || number != static_cast<int>(number)) return std::nullopt;
    return static_cast<int>(number);
  }
  if (!value.isString()) return std::nullopt;
  bool ok = false;
  // Base 0 goes by the prefix: "0x90" and "144" both give 144, while a leading 0 means octal, so
  // "010" gives 8.
  const int number = value.toString().trimmed().toInt(&ok, 0);
  if (!ok || number < 0 || number > 255) return std::nullopt;
  return number;
}

// Has three results: nothing when the key is absent, -1 with the fault filled in when the value is
// wrong, else 0 to 127. Callers must test for -1 before they use the value or a default, or it
// would be cast to 255.
std::optional<int> dataByte(const QJsonObject& entry, const char* key, Fault& fault) {
  if (!entry.contains(key)) return std::nullopt;
  const std::optional<int> value = byteValue(entry.value(key));
  if (!value || *value > 127) {
    fault.what = std::string("\"") + key + "\" deve ser um número de 0 a 127";
    return -1;
  }
  return value;
}

bool readInput(const QJsonObject& entry, InputBinding& input, Fault& fault) {
  const std::optional<int> status = byteValue(entry.value("status"));
  // A missing or unreadable status becomes kind 0, which the test below refuses, so *status is
  // only read when it is there. For 0x93 the kind is 0x90, and the stored status keeps channel
  // nibble 3.
  const int kind = status ? *status & 0xF0 : 0;
  if (kind != 0x80 && kind != 0x90 && kind != 0xB0 && kind != 0xE0) {
    fault.what = "\"status\" deve ser 0x8n, 0x9n, 0xBn ou 0xEn";
    return false;
  }
  input.status = static_cast<std::uint8_t>(*status);
  const std::optional<int> data1 = dataByte(entry, "data1", fault);
  if (data1 == -1) return false;
  // Pitch bend has no note or controller number, so it alone may leave "data1" out; it is then
  // stored as 0.
  if (!data1 && kind != 0xE0) {
    fault.what = "falta \"data1\"";
    return false;
  }
  input.data1 = static_cast<std::uint8_t>(data1.value_or(0));
  input.action = entry.value("action").toString().toStdString();
  // The action is checked here so that a misspelt name is reported with its line when the file
  // loads.
  if (!inputActionKind(input.action)) {
    fault.what = "ação desconhecida \"" + input.action + "\"";
    return false;
  }
  const QString encoding = entry.value("encoding").toString("absolute");
  if (encoding == "absolute") {
    input.encoding = Encoding::Absolute;
  } else if (encoding == "relative-signed") {
    input.encoding = Encoding::RelativeSigned;
  } else if (encoding == "relative-offset") {
    input.encoding = Encoding::RelativeOffset;
  } else {
    fault.what = "codificação desconhecida \"" + encoding.toStdString() + "\"";
    return false;
  }
  const std::optional<int> lsb = dataByte(entry, "lsb", fault);
  if (lsb == -1) return false;
  // Only a control change can be paired with a second controller number for its low bits.
  if (lsb && kind != 0xB0) {
    fault.what = "\"lsb\" só vale para uma mudança de controle (0xBn)";
    return false;
  }
  if (lsb) input.lsb = static_cast<std::uint8_t>(*lsb);
  const QJsonValue softTakeover = entry.value("soft_takeover");
  // A value such as 1 or "true" is refused, since toBool would quietly read it as false.
  if (!softTakeover.isUndefined() && !softTakeover.isBool()) {
    fault.what = "\"soft_takeover\" deve ser true ou false";
    return false;
  }
  input.softTakeover = softTakeover.toBool(false);
  return true;
}

bool readOutput(const QJsonObject& entry, OutputBinding& output, Fault& fault) {
  output.action = entry.value("action").toString().toStdString();
  if (!isOutputAction(output.action)) {
    fault.what = "estado desconhecido \"" + output.action + "\"";
    return false;
  }
  const std::optional<int> status = byteValue(entry.value("status"));
  const int kind = status ? *status & 0xF0 : 0;
  // Unlike an input, an output cannot be a pitch bend, and so always needs its "data1".
  if (kind != 0x80 && kind != 0x90 && kind != 0xB0) {
    fault.what = "\"status\" de uma saída deve ser 0x8n, 0x9n ou 0xBn";
    return false;
  }
  output.status = static_cast<std::uint8_t>(*status);
  const std::optional<int> data1 = dataByte(entry, "data1", fault);
  if (data1 == -1) return false;
  if (!data1) {
    fault.what = "falta \"data1\"";
    return false;
  }
  output.data1 = static_cast<std::uint8_t>(*data1);
  const std::optional<int> on = dataByte(entry, "on", fault);
  const std::optional<int> off = dataByte(entry, "off", fault);
  if (on == -1 || off == -1) return false;
  // The defaults are the full value for a lit lamp and 0 for a dark one, the same as in
  // OutputBinding.
  output.on = static_cast<std::uint8_t>(on.value_or(127));
  output.off = static_cast<std::uint8_t>(off.value_or(0));
  return true;
}

// Reads the entries of the array under `key` with `read`; false at the first wrong one.
template <typename Binding, typename Read>
bool readList(std::string_view text, const QJsonObject& root, const char* key,
              std::vector<Binding>& list, Read read, Fault& fault) {
  const QJsonValue value = root.value(key);
  // A list that is left out is no fault; the mapping just has no bindings of that sort.
  if (value.isUndefined()) return true;
  if (!value.isArray()) {
    fault.what = std::string("\"") + key + "\" deve ser uma lista";
    return false;
  }
  const QJsonArray array = value.toArray();
  for (qsizetype i = 0; i < array.size(); ++i) {
    Binding binding;
    // The comma expression sets the fault's text and yields false, so an entry that is not an
    // object fails the same way as one `read` refuses.
    const bool ok = array.at(i).isObject() ? read(array.at(i).toObject(), binding, fault)
                                           : (fault.what = "cada item deve ser um objeto", false);
    if (!ok) {
      // Qt's JSON values do not keep their place in the text, so the entry is looked up again in
      // the raw text by its index.
      fault.offset = arrayElementOffset(text, key, static_cast<std::size_t>(i)).value_or(0);
      return false;
    }
    list.push_back(std::move(binding));
  }
  return true;
}

std::string message(const std::string& file, int line, const std::string& what) {
  return "O mapeamento \"" + file + "\" foi ignorado: linha " + std::to_string(line) + ": " + what +
         ".";
}

}  // namespace

std::optional<std::size_t> mappingForPort(const std::vector<ControllerMapping>& mappings,
                                          const std::string& port) {
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    // Plain, case-sensitive containment. The order of `mappings` decides between several that fit,
    // so with loadMappings' order the user's files win.
    if (port.find(mappings[i].port) != std::string::npos) return i;
  }
  return std::nullopt;
}

MappingRead readMapping(std::string_view text, const std::string& file) {
  // Comes before the parse, so an oversized text is never copied or parsed.
  if (text.size() > kMappingFileLimit)
    return {std::nullopt, message(file, 1, "arquivo grande demais")};
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(
      QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    return {std::nullopt,
            message(file, lineAt(text, static_cast<std::size_t>(parseError.offset)), "não é JSON")};
  }
  if (!document.isObject()) return {std::nullopt, message(file, 1, "não é um objeto JSON")};
  const QJsonObject root = document.object();
  ControllerMapping mapping;
  mapping.file = file;
  mapping.name = root.value("name").toString().toStdString();
  mapping.port = root.value("port").toString().toStdString();
  // An empty text is contained in every name, so such a mapping would match every port in
  // mappingForPort.
  if (mapping.port.empty()) {
    return {std::nullopt, message(file, 1, "falta \"port\", o nome da porta")};
  }
  Fault fault;
  // The outputs are read only when the inputs had no fault, so `fault` holds a single one.
  if (!readList(text, root, "inputs", mapping.inputs, readInput, fault) ||
      !readList(text, root, "outputs", mapping.outputs, readOutput, fault)) {
    return {std::nullopt, message(file, lineAt(text, fault.offset), fault.what)};
  }
  return {std::move(mapping), {}};
}

namespace {

QString hexStatus(std::uint8_t status) {
  // Upper-casing also changes the prefix, so it is put back: 0xb0 becomes 0XB0, then 0xB0. The
  // text form is one that byteValue reads.
  return QStringLiteral("0x%1").arg(status, 2, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
}

const char* encodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::RelativeSigned:
      return "relative-signed";
    case Encoding::RelativeOffset:
      return "relative-offset";
    case Encoding::Absolute:
      break;
  }
  return "absolute";
}

}  // namespace

std::string writeMapping(const ControllerMapping& mapping) {
  QJsonArray inputs;
  for (const InputBinding& input : mapping.inputs) {
    QJsonObject entry{{"status", hexStatus(input.status)},
                      {"data1", input.data1},
                      {"action", QString::fromStdString(input.action)}};
    // Written only when they differ from what readInput assumes for a missing key, which keeps the
    // file short and still reads back the same.
    if (input.encoding != Encoding::Absolute) entry["encoding"] = encodingName(input.encoding);
    if (input.lsb) entry["lsb"] = *input.lsb;
    if (input.softTakeover) entry["soft_takeover"] = true;
    inputs.append(entry);
  }
  QJsonArray outputs;
  for (const OutputBinding& output : mapping.outputs) {
    outputs.append(QJsonObject{{"action", QString::fromStdString(output.action)},
                               {"status", hexStatus(output.status)},
                               {"data1", output.data1},
                               {"on", output.on},
                               {"off", output.off}});
  }
  // The mapping's `file` is not written; readMapping takes it from its caller.
  const QJsonObject root{{"name", QString::fromStdString(mapping.name)},
                         {"port", QString::fromStdString(mapping.port)},
                         {"inputs", inputs},
                         {"outputs", outputs}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace turnova
