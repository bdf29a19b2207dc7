#pragma once
// Access keys for menu captions, assigned as a menu is built.

#include <string>
#include <vector>

namespace fw {

// Gives each caption an access key: its first letter or digit that no earlier
// caption took, marked with '&'. Separators ("-"), captions that already carry
// a key, and captions with no free character are left as they are.
std::vector<std::wstring> AutoHotKeys(const std::vector<std::wstring>& captions);

} // namespace fw
