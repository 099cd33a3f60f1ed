#pragma once

#include <string>
#include <vector>

namespace turnova::tool {

// Each command takes the arguments after its name and returns the exit status. Failures raise:
// std::invalid_argument for a wrong command line, any other exception for the engine's errors.
int RunInfo(const std::vector<std::string>& args);
int RunDecode(const std::vector<std::string>& args);
int RunRender(const std::vector<std::string>& args);
int RunDevices(const std::vector<std::string>& args);
int RunPlay(const std::vector<std::string>& args);
int RunDeck(const std::vector<std::string>& args);
int RunPreview(const std::vector<std::string>& args);
int RunMixer(const std::vector<std::string>& args);
// An Auto Mix session of two playlists rendered to a WAV file.
int RunAutomix(const std::vector<std::string>& args);
// The music library: a capture's catalog, a playlist's paths.
int RunCapture(const std::vector<std::string>& args);
int RunPlaylist(const std::vector<std::string>& args);
// The collection: its folders scanned, its tracks listed and analysed.
int RunCollection(const std::vector<std::string>& args);
// MIDI controllers: the ports there are with the mapping each runs, or one mapping file checked.
int RunControllers(const std::vector<std::string>& args);
// Tempo, beat grid, key, loudness and audible span of each file, one row each.
int RunAnalyze(const std::vector<std::string>& args);

}  // namespace turnova::tool
