#pragma once

namespace turnova {

class PlatformServices;
class Scheduler;
class SoundBackend;
class CardBackend;
class MediaControl;
class TrackAnalysisSource;
class CollectionStore;

// What the console window needs from the world outside it. The program passes the real ones
// (Qt's event loop and desktop), tests virtual ones.
struct ConsoleServices {
  Scheduler& scheduler;
  PlatformServices& platform;
  SoundBackend& sound;
  CardBackend& card;
  // The clip player.
  MediaControl& media;
  // What is known of the tracks' music (tempo, key, ...); with none, nothing is.
  const TrackAnalysisSource* analysis = nullptr;
  // The collection the program opened; with none, the window opens its own when it first needs
  // one.
  CollectionStore* collection = nullptr;
};

}  // namespace turnova
