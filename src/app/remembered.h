#pragma once
// What the window keeps between starts: the folders last used by Open, Save and Automate, the
// palette file last chosen, and the questions the user asked not to see again. The options
// themselves always start as shipped.

#include <string>

namespace kamiro {

enum class FolderUse { Open, Save, Automate };

// Empty when the folder was never used, or no longer exists.
std::string rememberedFolder(FolderUse use);
void rememberFolder(FolderUse use, const std::string& folder);

// The palette file last chosen, where the palette dialog starts; empty when none was chosen or
// the file is gone. Like the folders, it is where the next choice starts: the colours themselves
// start as computed.
std::string rememberedPaletteFile();
void rememberPaletteFile(const std::string& path);

// Whether Quit asks before an unsaved poster is discarded.
bool askBeforeDiscardingPoster();
void setAskBeforeDiscardingPoster(bool ask);

}  // namespace kamiro
