// Placeholders for the deck load handlers until the decks are built.

#include "ui/UMIXER.h"

namespace turnova {

void Tform_mixer::ListBox1Click(QObject*) {}
void Tform_mixer::ListBox2Click(QObject*) {}

}  // namespace turnova
