#pragma once

// The batch types of gaerprotokoll.h (stands, measures, the checks of a
// batch and an entry, new entries of a file) are made in ansatztypen.cpp;
// this declares what the journal's sources share beyond that interface.

#include "journal/gaerprotokoll.h"

namespace zarnikel {

// Throws JournalFailure, with the reason in German, for a batch the journal
// would not take.
void AnsatzPruefen(const TAnsatz&);

}  // namespace zarnikel
