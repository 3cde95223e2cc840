#pragma once

#include <functional>

// The answer a hand-over's sender waits for, given once, when the program
// knows what became of the record: a download added without a dialog is
// answered after its store write (so a failed write is refused and the
// browser keeps the download), one that opens the new-download dialog as the
// dialog opens (the user decides from there). A record from the program's own
// command line has nobody waiting: its answer does nothing.
class CRecordAnswer
{
public:
    using Give = std::function<void(bool taken)>;
    using Waits = std::function<bool()>;

    CRecordAnswer() = default;
    CRecordAnswer(Give give, Waits waits);

    // The first call answers; later ones do nothing.
    void Answer(bool taken);
    bool IsAnswered() const { return m_answered; }
    // False once the sender has given up waiting (it reported the failure itself).
    bool SenderWaits() const;

    // Adds a download through `add` (an ADD_* result) and answers as above.
    int AddAndAnswer(bool silent, const std::function<int()> &add);

private:
    Give m_give;
    Waits m_waits;
    bool m_answered = false;
};
