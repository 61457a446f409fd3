#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <functional>

class QPainter;

namespace quorvane {

// The few glyphs the shared widgets need, drawn as vectors so they stay
// sharp at every size and take any colour.
enum class AppIconKind {
    checkCircle,
    errorCircle, // exclamation in a circle
    warningTriangle,
    info,
    cloudOutline,
    brokenImage,
    image,
    home,
    cart,
    receipt,
    settings,
    person,
    check,
    // Staff roles.
    pointOfSale,
    supervisor, // two people
    adminPanel,
    roomService, // a service bell
    kitchenPot,
    // Controls; the arrows and the chevron point along the reading direction.
    arrowBack,
    arrowForward,
    chevron, // towards the end of the line
    backspace,
    eye,
    eyeOff,
    // Setup and sign-in.
    wave,
    storefront,
    restaurant,
    contactPhone,
    adminBadge,
    offline,
    inventory,
    table,
    shield,
    devices,
    key,
    money,
    dashboard,
    manageAccount,
    // Navigation and the account menu.
    menuBook,
    qrCode,
    soupKitchen,
    receiptLong,
    moreHoriz,
    account,
    logout,
    // Selling.
    search,
    searchOff,
    close,
    add,
    remove, // a minus
    deleteOutline,
    shoppingBag,
    touch,
    layers,
    barcodeScanner,
    personAdd,
    phone,
    arrowDropDown,
    // Category keys beside restaurant (fork and knife).
    dinner,
    lunch,
    fastFood,
    drinks,
    coffee,
    bakery,
    dessert,
    cake,
    noodles,
    breakfast,
    seafood,
    // Dashboard tiles.
    wallet,
    percent,
    insights, // a rising chart line
    category, // four shapes
    swapArrows,
    history, // a clock with a turning arrow
    // Sales history.
    dateRange, // a calendar page
    undo,      // a curved arrow turning back
    refresh,
    share,
    split,
    calculator,
    bank,
    schedule, // a clock face
    notes,
    minusCircle,
    link,
    payments, // a bank card
    groups,   // three people
    printer,
    tune, // sliders
    feedback,
    deleteForever,
    addBusiness,
    edit,         // a pencil
    flashOn,      // a lightning bolt
    flashOff,     // the bolt struck through
    trendingDown, // a falling chart line
    // Catalogue forms.
    folder,
    camera,
    lock,
    // Back office.
    block,     // a circle struck through
    groupOff,  // three people struck through
    password,  // stars over a line
    lockReset, // a lock inside a turning arrow
    noteAdd,   // a page with a plus
    editNote,  // lines with a pencil
};

// Glyphs with a direction are mirrored for a right-to-left direction.
// `filled` asks for the solid form that marks a selected destination; glyphs
// without one draw as outlined.
void paintAppIcon(QPainter& painter, const QRectF& rect, AppIconKind kind, const QColor& color,
                  Qt::LayoutDirection direction = Qt::LeftToRight, bool filled = false);
QIcon appIcon(AppIconKind kind, const QColor& color, Qt::LayoutDirection direction = Qt::LeftToRight,
              bool filled = false);

// An icon drawn fresh at every size by paint, in one colour that fades when
// the icon is disabled.
using IconPainter = std::function<void(QPainter&, const QRectF&, const QColor&)>;
QIcon paintedIcon(IconPainter paint, const QColor& color);
// Paints any icon in one colour (its shape, not its own colours).
void paintTintedIcon(QPainter& painter, const QRect& rect, const QIcon& icon, const QColor& color);

} // namespace quorvane
