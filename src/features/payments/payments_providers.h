/*
 * Declares the providers through which other code gets the payment method repository and the live
 * list of one business.
 */
#pragma once

#include "core/providers/database_providers.h"
#include "features/payments/domain/payment_method_entity.h"
#include "features/payments/domain/payment_method_repository.h"

#include <QList>
#include <QString>

namespace quorvane {

extern const RepositoryDef<PaymentMethodRepository> paymentMethodRepositoryProvider;

// Not deleted, by sort order.
extern const FamilyDef<QString, QList<PaymentMethodEntity>> activePaymentMethodsForBusinessProvider;

} // namespace quorvane
