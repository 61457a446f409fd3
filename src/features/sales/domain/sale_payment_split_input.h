#pragma once

#include <QString>

namespace quorvane {

// One payment part as a payment dialog hands it to the sales repository: the
// chosen method's name and the amount paid with it.
struct SalePaymentSplitInput {
    QString methodName;
    double amount = 0;
    // The part of a credit sale left owing: it makes the parts add up to the
    // total but is not money received.
    bool isCredit = false;
};

} // namespace quorvane
