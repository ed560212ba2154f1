#pragma once
// The licence notice that both programs print after their version.

namespace kamiro {

inline constexpr const char* kLicenceNotice =
    "Copyright (C) 2026 The Kamiro developers.\n"
    "Licence GPL-3.0-or-later: the GNU General Public License, version 3 or later\n"
    "<https://www.gnu.org/licenses/gpl-3.0.html>. Kamiro is free software: you may change\n"
    "it and pass it on. It comes with no warranty, as far as the law allows.";

}  // namespace kamiro
