#pragma once
// One piece of advice for the user: shown in an "Information" box, or, for a
// remote client's work (ReportsGoToErrorLog: nobody would see the box),
// raised as an error whose call stack starts with "User Message" so it
// reaches the error log.

#include <optional>
#include <string>

class CKUserMessage {
public:
    CKUserMessage() = default;
    explicit CKUserMessage(const char* newText) { SetMessage(newText); }

    // A null text changes nothing.
    void SetMessage(const char* newText);
    void Show() const;

    std::optional<std::string> text;
};
