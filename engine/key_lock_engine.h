#pragma once

namespace turnova {

// Rubber Band's engines: R3 ("finer") sounds better, R2 ("faster") costs less. bench/key_lock_bench
// measures what one locked deck costs as it plays: R2 is what a deck uses unless its "Qualidade
// alta" is ticked; R3 costs several times as much, for a machine that can afford it.
enum class KeyLockEngine { kFiner, kFaster };

}  // namespace turnova
