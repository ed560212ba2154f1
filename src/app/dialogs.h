#pragma once
// The window's dialogs behind one small interface, so tests can answer them without a screen.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

#include "platform/color.h"

class QWidget;

namespace kamiro {

// The answer Enter gives to a question.
enum class DefaultAnswer { Yes, No };

struct SaveChoice {
    std::string name;
    int filterIndex = 1;  // 1-based position of the chosen filter
};

class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // filter: "description|mask|description|mask..." with masks separated by ';'. Starts in
    // startFolder when it is not empty; when it names a file, in its folder with it chosen.
    virtual std::optional<std::string> openFile(QWidget* parent, const QString& filter,
                                                const std::string& startFolder) = 0;
    // Asks before accepting the name of an existing file.
    virtual std::optional<SaveChoice> saveFile(QWidget* parent, const QString& filter,
                                               const std::string& proposedName,
                                               int filterIndex) = 0;
    virtual std::optional<RgbValue> chooseColor(QWidget* parent, RgbValue initial) = 0;
    // Preselects folder when it exists; nothing on cancel.
    virtual std::optional<std::string> chooseFolder(QWidget* parent, const QString& caption,
                                                    const std::string& folder) = 0;
    // Starts in folder and lets the user make a new one (also by typing a new folder's path,
    // which is then made); empty on cancel.
    virtual std::string chooseNewOrExistingFolder(QWidget* parent, const QString& title,
                                                  const std::string& startFolder) = 0;
    virtual bool confirm(QWidget* parent, const QString& question,
                         DefaultAnswer defaultAnswer = DefaultAnswer::Yes) = 0;
    // A question with No for Enter and a "Don't ask again" box, whose state lands in dontAskAgain.
    virtual bool confirmWithOptOut(QWidget* parent, const QString& question,
                                   bool& dontAskAgain) = 0;
    virtual void showError(QWidget* parent, const QString& message) = 0;
    // A note on work that went through, not a failure.
    virtual void showInformation(QWidget* parent, const QString& message) = 0;
};

// The dialogs of the desktop.
class QtDialogs : public Dialogs {
  public:
    std::optional<std::string> openFile(QWidget* parent, const QString& filter,
                                        const std::string& startFolder) override;
    std::optional<SaveChoice> saveFile(QWidget* parent, const QString& filter,
                                       const std::string& proposedName, int filterIndex) override;
    std::optional<RgbValue> chooseColor(QWidget* parent, RgbValue initial) override;
    std::optional<std::string> chooseFolder(QWidget* parent, const QString& caption,
                                            const std::string& folder) override;
    std::string chooseNewOrExistingFolder(QWidget* parent, const QString& title,
                                          const std::string& startFolder) override;
    bool confirm(QWidget* parent, const QString& question,
                 DefaultAnswer defaultAnswer = DefaultAnswer::Yes) override;
    bool confirmWithOptOut(QWidget* parent, const QString& question, bool& dontAskAgain) override;
    void showError(QWidget* parent, const QString& message) override;
    void showInformation(QWidget* parent, const QString& message) override;
};

// "desc|*.a;*.b|desc2|*.c" as Qt's filter list: "desc (*.a *.b)", "desc2 (*.c)".
QStringList qtNameFilters(const QString& filter);

}  // namespace kamiro
