/*
 * Checks how controller mappings are read from JSON, written back and found in folders. A read
 * gives either a mapping or one message in Portuguese that names the file and the line. Loading
 * goes through the folders in the order given, gathers the messages of files it skips, and lets a
 * file in an earlier folder hide one of the same name in a later folder. Saving writes to the
 * first folder, the user's, so a shipped file is left as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "controllers/mapping.h"
#include "controllers/mapping_folders.h"

namespace turnova {
namespace {

// Each input shows a different form: a plain note, a fourteen-bit control with soft takeover, a
// relative encoder, and a pitch bend, which needs no data1. Several tests below count on there
// being four of them, in this order.
constexpr const char* kGoodMapping = R"({
  "name": "Mesa DJ",
  "port": "DJ Control",
  "inputs": [
    { "status": "0x90", "data1": 11, "action": "deckA.play" },
    { "status": "0xB0", "data1": 1, "action": "crossfader", "lsb": 33, "soft_takeover": true },
    { "status": "0xB1", "data1": 20, "action": "deckB.jog", "encoding": "relative-signed" },
    { "status": "0xE0", "action": "deckA.frequency" }
  ],
  "outputs": [
    { "action": "deckA.playing", "status": "0x90", "data1": 11, "on": 127, "off": 0 }
  ]
}
)";

TEST(MappingReader, ReadsEveryKeyOfAMappingFile) {
  const MappingRead read = readMapping(kGoodMapping, "mesa.json");
  ASSERT_TRUE(read.mapping) << read.error;
  const ControllerMapping& mapping = *read.mapping;
  EXPECT_EQ(mapping.name, "Mesa DJ");
  EXPECT_EQ(mapping.port, "DJ Control");
  ASSERT_EQ(mapping.inputs.size(), 4u);
  EXPECT_EQ(mapping.inputs[0].status, 0x90);
  EXPECT_EQ(mapping.inputs[0].data1, 11);
  EXPECT_EQ(mapping.inputs[0].action, "deckA.play");
  EXPECT_EQ(mapping.inputs[1].lsb, std::optional<std::uint8_t>(33));
  EXPECT_TRUE(mapping.inputs[1].softTakeover);
  EXPECT_EQ(mapping.inputs[2].encoding, Encoding::RelativeSigned);
  EXPECT_EQ(mapping.inputs[3].status, 0xE0);
  ASSERT_EQ(mapping.outputs.size(), 1u);
  EXPECT_EQ(mapping.outputs[0].action, "deckA.playing");
  EXPECT_EQ(mapping.outputs[0].on, 127);
}

TEST(MappingReader, AWrittenMappingReadsBackTheSame) {
  // Dereferenced without a check, as the test above already asserts that this text reads.
  const ControllerMapping mapping = *readMapping(kGoodMapping, "mesa.json").mapping;
  const MappingRead again = readMapping(writeMapping(mapping), "mesa.json");
  ASSERT_TRUE(again.mapping) << again.error;
  // A field that the writer left out would be absent from both texts and go unnoticed here, so the
  // checks after this one look at the mapping itself.
  EXPECT_EQ(writeMapping(*again.mapping), writeMapping(mapping));
  EXPECT_EQ(again.mapping->inputs.size(), mapping.inputs.size());
  EXPECT_EQ(again.mapping->inputs[2].encoding, Encoding::RelativeSigned);
  EXPECT_EQ(again.mapping->inputs[1].lsb, mapping.inputs[1].lsb);
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores. The message is the whole expected text, not a part of it.
struct WrongFile {
  const char* name;
  const char* text;
  const char* message;
};

class WrongMappingFiles : public testing::TestWithParam<WrongFile> {};

// A single mistake rejects the whole file: no mapping is given, even when other entries in it are
// good.
TEST_P(WrongMappingFiles, GetOneMessageNamingTheFileAndTheLine) {
  const MappingRead read = readMapping(GetParam().text, "/home/dj/mesa.json");
  EXPECT_FALSE(read.mapping);
  EXPECT_EQ(read.error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WrongMappingFiles,
    testing::Values(
        WrongFile{"NotJson", "{\n  \"port\": \"x\",\n  oops\n}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 3: não é JSON."},
        WrongFile{"UnknownAction",
                  "{\n \"port\": \"x\",\n \"inputs\": [\n  {\"status\": \"0x90\", \"data1\": 1, "
                  "\"action\": \"deckA.play\"},\n  {\"status\": \"0x90\", \"data1\": 2, "
                  "\"action\": \"deckC.play\"}\n ]\n}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 5: ação desconhecida "
                  "\"deckC.play\"."},
        WrongFile{"UnknownOutput",
                  "{\"port\": \"x\",\n\"outputs\": [\n{\"action\": \"deckA.flying\", "
                  "\"status\": \"0x90\", \"data1\": 1}]}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 3: estado "
                  "desconhecido \"deckA.flying\"."},
        WrongFile{"BadStatus",
                  "{\"port\": \"x\", \"inputs\": [\n\n{\"status\": \"0xC0\", \"data1\": 1, "
                  "\"action\": \"deckA.play\"}]}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 3: \"status\" deve "
                  "ser 0x8n, 0x9n, 0xBn ou 0xEn."},
        WrongFile{"DataOutOfRange",
                  "{\"port\": \"x\", \"inputs\": [{\"status\": 144, \"data1\": 300, "
                  "\"action\": \"deckA.play\"}]}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 1: \"data1\" deve "
                  "ser um número de 0 a 127."},
        WrongFile{"UnknownEncoding",
                  "{\"port\": \"x\", \"inputs\": [{\"status\": \"0xB0\", \"data1\": 3, "
                  "\"action\": \"deckA.jog\", \"encoding\": \"spin\"}]}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 1: codificação "
                  "desconhecida \"spin\"."},
        WrongFile{"LsbOnANote",
                  "{\"port\": \"x\", \"inputs\": [{\"status\": \"0x90\", \"data1\": 3, "
                  "\"action\": \"crossfader\", \"lsb\": 35}]}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 1: \"lsb\" só vale "
                  "para uma mudança de controle (0xBn)."},
        WrongFile{"NoPort", "{\"name\": \"x\"}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 1: falta \"port\", o "
                  "nome da porta."},
        WrongFile{"NotAnObject", "[1, 2]",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 1: não é um objeto "
                  "JSON."},
        WrongFile{"InputsNotAList", "{\"port\": \"x\", \"inputs\": 3}",
                  "O mapeamento \"/home/dj/mesa.json\" foi ignorado: linha 1: \"inputs\" deve "
                  "ser uma lista."}),
    [](const auto& info) { return info.param.name; });

// An action or output unknown to the reader would fail the whole read, so this keeps the shipped
// file in step with the program's names. The counts must be changed along with that file.
TEST(MappingReader, TheShippedMappingReadsAndNamesEveryDeckAction) {
  QFile file(TURNOVA_SHIPPED_MAPPING);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The size is passed along, so the text does not depend on a terminating zero.
  const MappingRead read = readMapping(std::string_view(text.constData(), text.size()), "shipped");
  ASSERT_TRUE(read.mapping) << read.error;
  EXPECT_EQ(read.mapping->port, "Turnova");
  EXPECT_EQ(read.mapping->inputs.size(), 32u);
  EXPECT_EQ(read.mapping->outputs.size(), 9u);
}

// A failed ASSERT leaves only this helper, not the test that called it, and needs a function
// returning void. The file is closed as the helper returns, so its text is on disk before the
// folders are read.
void writeFile(const QString& path, const char* text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
}

TEST(MappingFolders, AWrongFileIsSkippedWithOneMessageAndTheOthersLoad) {
  QTemporaryDir user, shared;
  writeFile(user.filePath("a-broken.json"), "{ not json");
  writeFile(user.filePath("b-good.json"), kGoodMapping);
  // A port alone is enough for a valid mapping; the name and both lists may be left out.
  writeFile(shared.filePath("c-shipped.json"), R"({"port": "Shipped"})");
  const LoadedMappings loaded =
      loadMappings({user.path().toStdString(), shared.path().toStdString()});
  ASSERT_EQ(loaded.errors.size(), 1u);
  EXPECT_NE(loaded.errors[0].find(user.filePath("a-broken.json").toStdString()), std::string::npos);
  EXPECT_NE(loaded.errors[0].find("linha 1"), std::string::npos);
  ASSERT_EQ(loaded.mappings.size(), 2u);
  // Mappings come in the order of the folders, the user's before the shared one.
  EXPECT_EQ(loaded.mappings[0].port, "DJ Control");
  EXPECT_EQ(loaded.mappings[1].port, "Shipped");
}

// Files are paired by file name, not by the port inside: these two name different ports, and still
// only the user's is loaded.
TEST(MappingFolders, TheUsersFileStandsInForTheShippedOneOfTheSameName) {
  QTemporaryDir user, shared;
  writeFile(user.filePath("mesa.json"), R"({"port": "Mine"})");
  writeFile(shared.filePath("mesa.json"), R"({"port": "Shipped"})");
  const LoadedMappings loaded =
      loadMappings({user.path().toStdString(), shared.path().toStdString()});
  ASSERT_EQ(loaded.mappings.size(), 1u);
  EXPECT_EQ(loaded.mappings[0].port, "Mine");
}

TEST(MappingFolders, ALearnedShippedMappingIsSavedInTheUsersFolder) {
  QTemporaryDir home, shared;
  // This folder does not exist yet, so loading has to put up with its absence and saving has to
  // create it.
  const std::string user = home.filePath("controllers").toStdString();
  writeFile(shared.filePath("mesa.json"), kGoodMapping);
  LoadedMappings loaded = loadMappings({user, shared.path().toStdString()});
  ControllerMapping mapping = loaded.mappings.at(0);
  // Drops the pitch bend, leaving three inputs, so that the saved copy can be told from the
  // shipped file with its four.
  mapping.inputs.pop_back();
  // An empty text means that the save succeeded.
  EXPECT_EQ(saveMapping(mapping, {user, shared.path().toStdString()}), "");
  // Saving also moves the mapping's own path to the user's folder.
  EXPECT_EQ(mapping.file, user + "/mesa.json");
  const LoadedMappings again = loadMappings({user, shared.path().toStdString()});
  // The shipped file is still there, but the user's copy of the same name now hides it.
  ASSERT_EQ(again.mappings.size(), 1u);
  EXPECT_EQ(again.mappings[0].file, user + "/mesa.json");
  EXPECT_EQ(again.mappings[0].inputs.size(), 3u);
}

}  // namespace
}  // namespace turnova
