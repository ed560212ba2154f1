/*
 * Asks fontconfig for a system font file for each PostScript name in a fixed list and hands the
 * results to libwmf as a folder list and a name mapping. The first call of useSystemFonts builds
 * one FontTable, which gathers the strings first and then the pointer lists into them; later calls
 * reuse it. Without fontconfig in the build the table stays empty and the options are left
 * untouched.
 */
#include "io/wmf_fonts.h"

#if KAMIRO_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <memory>
#include <string>
#include <vector>

namespace kamiro {

namespace {

struct PostScriptFont {
    const char* name;
    const char* pattern;  // fontconfig pattern of a look-alike
};

constexpr PostScriptFont kStandardFonts[] = {
    {"Times-Roman", "serif"},
    {"Times-Italic", "serif:slant=italic"},
    {"Times-Bold", "serif:weight=bold"},
    {"Times-BoldItalic", "serif:weight=bold:slant=italic"},
    {"Helvetica", "sans-serif"},
    {"Helvetica-Oblique", "sans-serif:slant=oblique"},
    {"Helvetica-Bold", "sans-serif:weight=bold"},
    {"Helvetica-BoldOblique", "sans-serif:weight=bold:slant=oblique"},
    {"Courier", "monospace"},
    {"Courier-Oblique", "monospace:slant=oblique"},
    {"Courier-Bold", "monospace:weight=bold"},
    {"Courier-BoldOblique", "monospace:weight=bold:slant=oblique"},
    {"Symbol", "serif"},
    {"ZapfDingbats", "sans-serif"},
};

#if KAMIRO_HAVE_FONTCONFIG
struct PatternDestroyer {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDestroyer>;

// Gives the path of the nearest match, which need not have the asked weight or slant, or an empty
// string when there is none.
std::string fontFile(const char* fontName) {
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(fontName)));
    if (!pattern) {
        return {};
    }
    // Both substitutions must run before FcFontMatch: they turn generic names such as serif into
    // configured families and fill in unset properties.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
        return {};
    }
    // The path belongs to match, so it is copied before match is destroyed.
    return reinterpret_cast<const char*>(file);
}
#else
std::string fontFile(const char*) {
    return {};
}
#endif

// The table libwmf reads: folders and PostScript name to file name, both null-terminated lists.
struct FontTable {
    std::vector<std::string> folders;
    // names and files run in parallel: entry i of both makes one mapping.
    std::vector<std::string> names;
    std::vector<std::string> files;
    std::vector<char*> folderList;
    std::vector<wmfMapping> mappings;

    FontTable() {
        for (const PostScriptFont& font : kStandardFonts) {
            const std::string path = fontFile(font.pattern);
            // A path /usr/share/fonts/a.ttf splits into folder /usr/share/fonts and file a.ttf; an
            // empty path has no slash, so its name is skipped.
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string folder = path.substr(0, slash);
            bool known = false;
            for (const std::string& f : folders) {
                known = known || f == folder;
            }
            if (!known) {
                folders.push_back(folder);
            }
            names.emplace_back(font.name);
            files.push_back(path.substr(slash + 1));
        }
        // The strings are complete now, so pointers into them stay valid.
        for (std::string& f : folders) {
            folderList.push_back(f.data());
        }
        folderList.push_back(nullptr);
        for (std::size_t i = 0; i < names.size(); ++i) {
            mappings.push_back(wmfMapping{names[i].data(), files[i].data(), FT_ENCODING_NONE});
        }
        mappings.push_back(wmfMapping{nullptr, nullptr, FT_ENCODING_NONE});
    }
};

}  // namespace

unsigned long useSystemFonts(wmfAPI_Options& options) {
    // libwmf only reads the table, and it never changes after it is built.
    static FontTable table;
    if (table.names.empty()) {
        return 0;
    }
    // These pointers lead into the static table, so they outlive this call.
    options.fontdirs = table.folderList.data();
    options.font.ps = table.mappings.data();
    return WMF_OPT_FONTDIRS | WMF_OPT_FONTMAP;
}

}  // namespace kamiro
