// The dialog interface replaced by a recorder: nothing blocks on a modal box, and every box
// shown can be checked afterwards.
#pragma once

#include "dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct RecordingDialogs : platform::Dialogs {
    struct Shown {
        platform::DialogKind kind;
        QString caption;
        QString text;
        QList<platform::DialogButton> buttons;
    };
    platform::DialogButton message(platform::DialogKind kind, const QString& caption,
                                   const QString& text,
                                   const QList<platform::DialogButton>& buttons) override {
        shown.push_back({kind, caption, text, buttons});
        if (answer && buttons.contains(*answer))
            return *answer;
        return buttons.isEmpty() ? platform::DialogButton::Ok : buttons.front();
    }
    QString openFile(const QString& title, const QString& folder, const QString&) override {
        openFileRequests.push_back({title, folder});
        return openFileAnswer;
    }
    QStringList texts() const {
        QStringList result;
        for (const Shown& s : shown)
            result << s.text;
        return result;
    }

    std::vector<Shown> shown;
    std::vector<std::pair<QString, QString>> openFileRequests;
    QString openFileAnswer;
    // The button pressed where a box offers it; else the first button.
    std::optional<platform::DialogButton> answer;
};
