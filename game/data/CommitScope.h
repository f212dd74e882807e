#pragma once

/// Groups every change that DataHandle makes while the scope lives into one commit, made when
/// the outermost scope ends: a gesture, a purchase, a payout or any other change of several
/// tables and keys is then stored wholly or not at all. Reads inside the scope see its changes.
/// Scopes nest; inner ones join the outer one. Main thread only.
class CommitScope {
public:
    CommitScope();
    ~CommitScope();
    CommitScope(const CommitScope&) = delete;
    CommitScope& operator=(const CommitScope&) = delete;
};
