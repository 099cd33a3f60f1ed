#pragma once

namespace turnova {

class PlatformServices;
class Scheduler;
class SoundBackend;
class CardBackend;

// What the console window needs from the world outside it. The program passes the real ones
// (Qt's event loop and desktop), tests virtual ones.
struct ConsoleServices {
  Scheduler& scheduler;
  PlatformServices& platform;
  SoundBackend& sound;
  CardBackend& card;
};

}  // namespace turnova
