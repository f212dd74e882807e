/*
 * Pairs DataHandle's beginCommit with endCommit, even on an early return.
 */
#include "data/CommitScope.h"

#include "data/DataHandle.h"

CommitScope::CommitScope() { DataHandle::getInstance()->beginCommit(); }

CommitScope::~CommitScope() { DataHandle::getInstance()->endCommit(); }
