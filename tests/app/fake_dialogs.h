/*
 * Stands in for the real dialogs so that window tests run with nobody there to answer. A test
 * fills the answer queues of a script, gives the window a fake built on it, and afterwards reads
 * from the same script what the window asked. Queues are used up from the front while records grow
 * at the back, so both follow the order of the calls. The script belongs to the test, so answers
 * left over and records carry on when a new window gets a new fake.
 */
#pragma once
// Dialogs answered from a script: each call takes the next prepared answer (cancel when none is
// left) and is recorded with what the window passed in.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"

namespace kamiro::test {

struct DialogScript {
    // An empty optional in the queue is a scripted cancel, which lets a test cancel one dialog and
    // still answer the next.
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<SaveChoice>> saveAnswers;
    std::deque<std::optional<RgbValue>> colorAnswers;
    std::deque<std::optional<std::string>> folderAnswers;
    // Not optional: here a cancel is the empty string.
    std::deque<std::string> newFolderAnswers;
    std::deque<bool> confirmAnswers;  // also those of questions with a "Don't ask again" box
    std::deque<bool> dontAskAgainAnswers;

    // Runs while the open dialog is up, to look at the window at that moment.
    std::function<void()> whileOpenDialogShows;

    std::vector<QString> openFilters;
    std::vector<std::string> openFolders;
    std::vector<std::string> proposedSaveNames;
    std::vector<QString> saveFilters;
    std::vector<int> saveFilterIndexes;
    std::vector<RgbValue> colorPresets;
    // Both folder pickers record here and in folderPresets, at equal indexes. With two pickers per
    // batch, index 2 is the first picker of the second batch.
    std::vector<QString> folderCaptions;
    std::vector<std::string> folderPresets;
    std::vector<QString> questions;
    std::vector<DefaultAnswer> questionDefaults;
    std::vector<QString> errors;
    std::vector<QString> notes;  // information boxes
};

class FakeDialogs : public Dialogs {
  public:
    // Keeps a reference, so the script must outlive the fake.
    explicit FakeDialogs(DialogScript& script) : s_(script) {}

    std::optional<std::string> openFile(QWidget*, const QString& filter,
                                        const std::string& startFolder) override {
        s_.openFilters.push_back(filter);
        s_.openFolders.push_back(startFolder);
        // Runs after the call is recorded and before its answer is taken, so the hook can still
        // queue that answer.
        if (s_.whileOpenDialogShows) {
            s_.whileOpenDialogShows();
        }
        return next(s_.openAnswers, std::optional<std::string>());
    }
    std::optional<SaveChoice> saveFile(QWidget*, const QString& filter,
                                       const std::string& proposedName, int filterIndex) override {
        s_.saveFilters.push_back(filter);
        s_.proposedSaveNames.push_back(proposedName);
        s_.saveFilterIndexes.push_back(filterIndex);
        return next(s_.saveAnswers, std::optional<SaveChoice>());
    }
    std::optional<RgbValue> chooseColor(QWidget*, RgbValue initial) override {
        s_.colorPresets.push_back(initial);
        return next(s_.colorAnswers, std::optional<RgbValue>());
    }
    std::optional<std::string> chooseFolder(QWidget*, const QString& caption,
                                            const std::string& folder) override {
        s_.folderCaptions.push_back(caption);
        s_.folderPresets.push_back(folder);
        return next(s_.folderAnswers, std::optional<std::string>());
    }
    std::string chooseNewOrExistingFolder(QWidget*, const QString& title,
                                          const std::string& startFolder) override {
        s_.folderCaptions.push_back(title);
        s_.folderPresets.push_back(startFolder);
        return next(s_.newFolderAnswers, std::string());
    }
    bool confirm(QWidget*, const QString& question,
                 DefaultAnswer defaultAnswer = DefaultAnswer::Yes) override {
        s_.questions.push_back(question);
        s_.questionDefaults.push_back(defaultAnswer);
        // With no answer left this is No, even where defaultAnswer is Yes.
        return next(s_.confirmAnswers, false);
    }
    bool confirmWithOptOut(QWidget*, const QString& question, bool& dontAskAgain) override {
        s_.questions.push_back(question);
        // This call is passed no default; recording No keeps questionDefaults in step with
        // questions.
        s_.questionDefaults.push_back(DefaultAnswer::No);
        // Overwrites the caller's value even when the queue is empty, then with false.
        dontAskAgain = next(s_.dontAskAgainAnswers, false);
        return next(s_.confirmAnswers, false);
    }
    void showError(QWidget*, const QString& message) override { s_.errors.push_back(message); }
    void showInformation(QWidget*, const QString& message) override { s_.notes.push_back(message); }

  private:
    // Both arguments must give the same T, so callers spell out the empty optional instead of
    // passing std::nullopt. With {false, true} queued, three calls give false, true, then the
    // cancelled value.
    template <typename T>
    static T next(std::deque<T>& answers, T cancelled) {
        if (answers.empty()) {
            return cancelled;
        }
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    DialogScript& s_;
};

}  // namespace kamiro::test
