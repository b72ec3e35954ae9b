#pragma once

#include <vector>

#include <varnel/cardfile.h>

#include "ledger.h"

namespace varnel::statement {

// The records of an open payment file that belong to the case (belongs_to: child's and
// payee's names whole, A-Z case-blind), in file order, with their date, kind and amount as
// the payment card would hold them after a read. Asked of the store in one pass: neither
// the file's position nor its card changes. Returns the status of the query; on a failure
// the file's reason() says why and payments is empty.
int read_case_payments(Cardfile& file, const CaseOrder& order, std::vector<CasePayment>& payments);

// Every case of an open case file, read into its card in child-name order whatever order
// the file is in (the handle is put in that order); records, when given, receives the
// record each case is.
std::vector<CaseOrder> read_cases(Cardfile& file,
                                  std::vector<CardfileStore::Id>* records = nullptr);

}  // namespace varnel::statement
