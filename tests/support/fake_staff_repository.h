/*
 * Holds staff accounts in one list that tests may fill or inspect directly, and answers the
 * repository's reads and writes from it with futures that are ready at once, except for PIN
 * checks, which go through a hold. Writes look the account up, refuse a wrong business or the loss
 * of the last active administrator, change it in place and then notify the watchers, so live lists
 * read the new state. A credential key links accounts of one person across businesses, and is what
 * sameAccountIn() compares.
 */
#pragma once

#include "features/staff/domain/staff_repository.h"
#include "support/fake_repository_support.h"

#include <QFuture>

#include <algorithm>
#include <exception>

namespace quorvane::test {

// Staff accounts in memory, with their PINs in clear. A set read failure
// fails the live lists and the PIN checks with it.
class FakeStaffRepository : public StaffRepository {
public:
    struct Account {
        StaffEntity staff;
        QString pin;
        // Accounts with one key share their PIN credentials; a new PIN gives a new key.
        QString credential;
    };

    // The interface's writes are const; the fake's store is not.
    mutable QList<Account> accounts;
    // Looked at on each read, so setting it affects open live lists the next time they are
    // notified.
    std::exception_ptr failReads;
    // Fails create() and updateProfile(), as a store that cannot write.
    std::exception_ptr failWrites;
    // PIN checks wait for checks.release() while checks.active is set.
    mutable FakeHold checks;
    // Counts changePin() calls that found their account; a PIN set through updateProfile() is not
    // counted.
    mutable int pinChanges = 0;

    // The account as create() stores it, at once.
    StaffEntity add(const QString& businessId, const QString& displayName, const QString& pin,
                    StaffRole role = StaffRole::cashier) const {
        // Numbered from the list's size, so the first account is staff-1. Ids stay unique only
        // while no account is removed from the list.
        const QString id = QStringLiteral("staff-%1").arg(accounts.size() + 1);
        // A new account starts with its own id as credential key, so it shares its PIN credentials
        // with no other until copyTo() says so.
        Account account{{id, businessId, displayName, role, true}, pin, id};
        accounts.append(account);
        m_watchers.notify();
        return account.staff;
    }
    // The member's account copied into another business, as a business added
    // later gets its owner's.
    StaffEntity copyTo(const QString& businessId, const StaffEntity& member) const {
        const Account* original = find(member.id);
        // The PIN and key are copied out before add() appends to the list, which may move the
        // accounts and leave the pointer dangling. A member not in the list gives an empty PIN and
        // its own id as key.
        const QString pin = original ? original->pin : QString();
        const QString credential = original ? original->credential : member.id;
        const StaffEntity copy = add(businessId, member.displayName, pin, member.role);
        // Replaces the key add() chose: a copy of staff-1 stored as staff-2 keeps the key staff-1,
        // and so does a copy of that copy.
        find(copy.id)->credential = credential;
        return copy;
    }

    LiveSubscription watchForBusiness(const QString& businessId, QObject* context,
                                      DataCallback<QList<StaffEntity>> onData, ErrorCallback onError = {},
                                      bool includeInactive = false) const override {
        // The arguments are captured by value because the reader runs again on each notify, long
        // after this call has returned. It filters the accounts afresh every time.
        return m_watchers.add(context, [this, businessId, onData, onError, includeInactive] {
            if (failReads) {
                if (onError) onError(failReads);
                return;
            }
            QList<StaffEntity> list;
            for (const Account& account : accounts)
                if (account.staff.businessId == businessId && (includeInactive || account.staff.isActive))
                    list << account.staff;
            // Compares names by character code, so capitals come before small letters: Zoe
            // precedes adam. Equal names keep the order in which the accounts are stored.
            std::stable_sort(list.begin(), list.end(), [](const StaffEntity& a, const StaffEntity& b) {
                return a.displayName < b.displayName;
            });
            onData(list);
        });
    }
    QFuture<std::optional<StaffEntity>> getById(const QString& staffId) const override {
        if (failReads) return QtFuture::makeExceptionalFuture<std::optional<StaffEntity>>(failReads);
        const Account* account = find(staffId);
        // An inactive account is answered like an unknown one, with no value.
        return QtFuture::makeReadyFuture(account && account->staff.isActive ? std::optional(account->staff)
                                                                            : std::nullopt);
    }
    QFuture<std::optional<StaffEntity>> sameAccountIn(const QString& businessId,
                                                      const QString& staffId) const override {
        if (failReads) return QtFuture::makeExceptionalFuture<std::optional<StaffEntity>>(failReads);
        const Account* member = find(staffId);
        if (!member || !member->staff.isActive)
            return QtFuture::makeReadyFuture(std::optional<StaffEntity>());
        // Matches on the credential key, not on the PIN, so two people who happen to choose the
        // same PIN are not taken for one. With staff-1 in b1 and its copy staff-2 in b2, asking
        // for staff-1 in b2 gives staff-2.
        for (const Account& account : accounts)
            if (account.staff.businessId == businessId && account.staff.isActive &&
                account.credential == member->credential)
                return QtFuture::makeReadyFuture(std::optional(account.staff));
        return QtFuture::makeReadyFuture(std::optional<StaffEntity>());
    }
    QFuture<std::optional<StaffEntity>> verifyPin(const QString& businessId, const QString& pin,
                                                  const QString& staffId) const override {
        // The failure and the account are looked up inside the callable, so the answer follows the
        // store as it is when the hold runs it. The strings are captured by value to last until
        // then.
        return checks.later<std::optional<StaffEntity>>([this, businessId, pin, staffId] {
            if (failReads) return QtFuture::makeExceptionalFuture<std::optional<StaffEntity>>(failReads);
            const Account* account = find(staffId);
            const bool valid = account && account->staff.businessId == businessId &&
                               account->staff.isActive && account->pin == pin;
            return QtFuture::makeReadyFuture(valid ? std::optional(account->staff) : std::nullopt);
        });
    }
    QFuture<StaffEntity> create(const QString& businessId, const QString& displayName, const QString& pin,
                                StaffRole role) const override {
        // Tested before add(), so a failed create stores nothing and notifies no one.
        if (failWrites) return QtFuture::makeExceptionalFuture<StaffEntity>(failWrites);
        return QtFuture::makeReadyFuture(add(businessId, displayName, pin, role));
    }
    QFuture<std::optional<StaffEntity>> updateProfile(const QString& businessId, const QString& displayName,
                                                      const std::optional<QString>& newPin, StaffRole role,
                                                      const QString& staffId) const override {
        if (failWrites) return QtFuture::makeExceptionalFuture<std::optional<StaffEntity>>(failWrites);
        Account* account = find(staffId);
        // An account of another business is treated as not found, and nothing is changed.
        if (!account || account->staff.businessId != businessId)
            return QtFuture::makeReadyFuture(std::optional<StaffEntity>());
        // Checked before the first assignment, so a refused change leaves name, role and PIN as
        // they were. Keeping the admin role passes without the check.
        if (role != StaffRole::admin && isLastActiveAdmin(*account))
            return QtFuture::makeExceptionalFuture<std::optional<StaffEntity>>(
                std::make_exception_ptr(LastAdministratorException()));
        account->staff.displayName = displayName;
        account->staff.role = role;
        // A missing or blank PIN keeps the present one. Trimming serves this test only: the PIN is
        // stored with any spaces it came with.
        if (newPin && !newPin->trimmed().isEmpty()) {
            account->pin = *newPin;
            account->credential = staffId;
        }
        m_watchers.notify();
        return QtFuture::makeReadyFuture(std::optional(account->staff));
    }
    QFuture<std::optional<StaffEntity>> setActive(const QString& businessId, bool isActive,
                                                  const QString& staffId) const override {
        Account* account = find(staffId);
        if (!account || account->staff.businessId != businessId)
            return QtFuture::makeReadyFuture(std::optional<StaffEntity>());
        // Only switching off can take away the last administrator; switching on is always allowed
        // for an account found in the business.
        if (!isActive && isLastActiveAdmin(*account))
            return QtFuture::makeExceptionalFuture<std::optional<StaffEntity>>(
                std::make_exception_ptr(LastAdministratorException()));
        account->staff.isActive = isActive;
        m_watchers.notify();
        return QtFuture::makeReadyFuture(std::optional(account->staff));
    }
    QFuture<std::optional<StaffEntity>> changePin(const QString& businessId, const QString& pin,
                                                  const QString& staffId) const override {
        Account* account = find(staffId);
        if (!account || account->staff.businessId != businessId)
            return QtFuture::makeReadyFuture(std::optional<StaffEntity>());
        account->pin = pin;
        // Going back to its own id parts a copy from its original: once staff-2, copied from
        // staff-1, has a new PIN, sameAccountIn() no longer links the two.
        account->credential = staffId;
        ++pinChanges;
        m_watchers.notify();
        return QtFuture::makeReadyFuture(std::optional(account->staff));
    }

    // Every live list reads again, as after a commit.
    void notify() const { m_watchers.notify(); }

private:
    // True when no other active admin exists in the same business. With two active admins it is
    // false for both; once one is switched off, it is true for the other. An inactive account or
    // one with another role never counts as the last.
    bool isLastActiveAdmin(const Account& account) const {
        if (!account.staff.isActive || account.staff.role != StaffRole::admin) return false;
        return std::none_of(accounts.begin(), accounts.end(), [&](const Account& other) {
            return other.staff.id != account.staff.id && other.staff.businessId == account.staff.businessId &&
                   other.staff.isActive && other.staff.role == StaffRole::admin;
        });
    }
    // Returns a pointer into the list, through which the writes change the account in place. It is
    // good only until the list grows, so look the account up again after add().
    Account* find(const QString& staffId) const {
        for (Account& account : accounts)
            if (account.staff.id == staffId) return &account;
        return nullptr;
    }

    mutable FakeWatchers m_watchers;
};

} // namespace quorvane::test
