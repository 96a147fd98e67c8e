#pragma once

#include <OrbBaseAction.h>

#include <QMetaType>

// The commands that do not need an open document: open a file, the options, the about
// box, sign-in/sign-out and the feedback mail.

class QuillActionForOpenFile : public OrbBaseAction
{
    Q_OBJECT
public:
    QuillActionForOpenFile() = default;
    QuillActionForOpenFile(const QuillActionForOpenFile &other) = default;
    bool doAction() override;
};

class QuillActionForOption : public OrbBaseAction
{
    Q_OBJECT
public:
    QuillActionForOption() = default;
    QuillActionForOption(const QuillActionForOption &other) = default;
    bool doAction() override;
};

class QuillActionForAbout : public OrbBaseAction
{
    Q_OBJECT
public:
    QuillActionForAbout() = default;
    QuillActionForAbout(const QuillActionForAbout &other) = default;
    bool doAction() override;
};

// "Login" while nobody is signed in, "Logout" after; re-read at every QueryEnable().
class QuillActionForAccount : public OrbBaseAction
{
    Q_OBJECT
public:
    QuillActionForAccount() = default;
    QuillActionForAccount(const QuillActionForAccount &other) = default;
    bool QueryEnable() override;
    bool doAction() override;
};

// Opens the user's mail program on the feedback address (setting "Service/FeedbackAddress").
class QuillActionForFeedback : public OrbBaseAction
{
    Q_OBJECT
public:
    QuillActionForFeedback() = default;
    QuillActionForFeedback(const QuillActionForFeedback &other) = default;
    bool doAction() override;
};

Q_DECLARE_METATYPE(QuillActionForOpenFile)
Q_DECLARE_METATYPE(QuillActionForOption)
Q_DECLARE_METATYPE(QuillActionForAbout)
Q_DECLARE_METATYPE(QuillActionForAccount)
Q_DECLARE_METATYPE(QuillActionForFeedback)
