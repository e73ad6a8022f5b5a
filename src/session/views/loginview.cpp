#include "session/views/loginview.h"

#include "core/localizedtext.h"
#include "session/authmanager.h"
#include "session/views/splashicon.h"
#include "ui/design/activityindicator.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace quendel {

namespace {

constexpr int cardWidth = 420;
constexpr int cardSideMargin = 44;
constexpr int bannerMargin = 12;
constexpr int bannerSymbolWidth = 16;
constexpr int bannerSpacing = 10;
// The card's width is fixed, so the banner's text width is too.
constexpr int bannerTextWidth = cardWidth - 2 * cardSideMargin - 2 * bannerMargin - bannerSymbolWidth - bannerSpacing;

bool isDark(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window).lightness() < 128;
}

QString rgba(const QColor &color, qreal opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(opacity, 'f', 3));
}

/// The product mark with the product name and the sign-in subtitle.
QWidget *makeLoginHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(new SplashIcon(82, 0.14, 10, header), 0, Qt::AlignHCenter);

    auto *title = new QLabel(localizedText(QStringLiteral("app.name"), QStringLiteral("Quendel")), header);
    QFont titleFont = title->font();
    titleFont.setPixelSize(31);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    auto *subtitle = new QLabel(
        localizedText(QStringLiteral("auth.login.subtitle"), QStringLiteral("Sign in to your workspace.")), header);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(7);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    layout->addLayout(texts);
    return header;
}

} // namespace

LoginView::LoginView(AuthManager &authManager, QWidget *parent)
    : QWidget(parent)
    , m_authManager(authManager)
{
    setObjectName(QStringLiteral("LoginView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("LoginCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setFixedWidth(cardWidth);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(28 * 2);
    shadow->setOffset(0, 18);
    m_card->setGraphicsEffect(shadow);

    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(cardSideMargin, 38, cardSideMargin, 38);
    cardLayout->setSpacing(28);
    cardLayout->addWidget(makeLoginHeader(m_card));

    // The sign-in button and, while the browser flow runs, the waiting row.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(14);
    m_signInButton = new QPushButton(localizedText(QStringLiteral("auth.sign_in"), QStringLiteral("Sign in")), m_card);
    m_signInButton->setObjectName(QStringLiteral("SignInButton"));
    m_signInButton->setDefault(true);
    m_signInButton->setMinimumHeight(36);
    QFont buttonFont = m_signInButton->font();
    buttonFont.setWeight(QFont::DemiBold);
    m_signInButton->setFont(buttonFont);
    m_signInButton->setAccessibleDescription(localizedText(
        QStringLiteral("auth.sign_in.hint"), QStringLiteral("Opens a secure sign-in page in your default browser.")));
    connect(m_signInButton, &QPushButton::clicked, this, &LoginView::startSignIn);
    buttons->addWidget(m_signInButton);

    m_waitingRow = new QWidget(m_card);
    m_waitingRow->setObjectName(QStringLiteral("WaitingRow"));
    m_waitingRow->setAttribute(Qt::WA_StyledBackground);
    auto *waitingLayout = new QHBoxLayout(m_waitingRow);
    waitingLayout->setContentsMargins(12, 9, 12, 9);
    waitingLayout->setSpacing(10);
    m_activityIndicator = new ActivityIndicator(16, m_waitingRow);
    waitingLayout->addWidget(m_activityIndicator);
    auto *waitingText = new QLabel(
        localizedText(QStringLiteral("auth.waiting_for_browser"), QStringLiteral("Waiting for browser sign-in")),
        m_waitingRow);
    waitingText->setForegroundRole(QPalette::PlaceholderText);
    waitingLayout->addWidget(waitingText);
    waitingLayout->addStretch();
    auto *cancel = new QPushButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), m_waitingRow);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { m_authManager.cancelLogin(); });
    waitingLayout->addWidget(cancel);
    buttons->addWidget(m_waitingRow);
    cardLayout->addLayout(buttons);

    // The error banner: the session manager's message as written, wrapped, never cut.
    m_errorBanner = new QWidget(m_card);
    m_errorBanner->setObjectName(QStringLiteral("ErrorBanner"));
    m_errorBanner->setAttribute(Qt::WA_StyledBackground);
    auto *bannerLayout = new QHBoxLayout(m_errorBanner);
    bannerLayout->setContentsMargins(bannerMargin, bannerMargin, bannerMargin, bannerMargin);
    bannerLayout->setSpacing(bannerSpacing);
    auto *symbol = new QLabel(m_errorBanner);
    symbol->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(bannerSymbolWidth, bannerSymbolWidth));
    symbol->setContentsMargins(0, 1, 0, 0);
    bannerLayout->addWidget(symbol, 0, Qt::AlignTop);
    m_errorLabel = new QLabel(m_errorBanner);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    bannerLayout->addWidget(m_errorLabel, 1);
    cardLayout->addWidget(m_errorBanner);

    // The card stays centred with at least 64 points above and below it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch();
    column->addSpacing(32);
    column->addWidget(m_card, 0, Qt::AlignHCenter);
    column->addSpacing(32);
    column->addStretch();

    // Return signs in like a click (the button ignores it while disabled); Escape cancels, but only
    // while the waiting row is shown.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *signInShortcut = new QShortcut(QKeySequence(key), this);
        signInShortcut->setContext(Qt::WindowShortcut);
        connect(signInShortcut, &QShortcut::activated, this, [this] {
            if (m_signInButton->isEnabled())
                m_signInButton->click();
        });
    }
    m_cancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_cancelShortcut->setContext(Qt::WindowShortcut);
    connect(m_cancelShortcut, &QShortcut::activated, this, [this] { m_authManager.cancelLogin(); });

    connect(&m_authManager, &AuthManager::isLoadingChanged, this, &LoginView::updateFromSession);
    connect(&m_authManager, &AuthManager::isLoginInProgressChanged, this, &LoginView::updateFromSession);
    connect(&m_authManager, &AuthManager::errorMessageChanged, this, &LoginView::updateFromSession);
    updateFromSession();
    updateCardStyle();
}

void LoginView::startSignIn()
{
    // The sign-in runs to its end even when this screen goes away; its outcome comes back through
    // the session manager's published state.
    m_authManager.login();
}

void LoginView::updateFromSession()
{
    m_signInButton->setEnabled(!m_authManager.isLoading());
    m_waitingRow->setVisible(m_authManager.isLoginInProgress());
    m_cancelShortcut->setEnabled(m_authManager.isLoginInProgress());
    const auto &message = m_authManager.errorMessage();
    m_errorLabel->setText(message.value_or(QString()));
    // Layouts do not grow a wrapped label by themselves: ask for every line of the message.
    m_errorLabel->setFixedWidth(bannerTextWidth);
    m_errorLabel->setMinimumHeight(std::max(0, m_errorLabel->heightForWidth(bannerTextWidth)));
    m_errorBanner->setVisible(message.has_value());
}

void LoginView::changeEvent(QEvent *event)
{
    // Palette changes arrive while the constructor still builds the card.
    if (m_card && (event->type() == QEvent::ActivationChange || event->type() == QEvent::PaletteChange))
        updateCardStyle();
    QWidget::changeEvent(event);
}

void LoginView::updateCardStyle()
{
    const bool dark = isDark(this);
    const bool active = isActiveWindow();
    const QColor window = palette().color(QPalette::Window);
    const QColor border = dark ? QColor(Qt::white) : QColor(Qt::black);
    const qreal borderOpacity = dark ? (active ? 0.14 : 0.09) : (active ? 0.08 : 0.06);
    const qreal shadowOpacity = dark ? (active ? 0.14 : 0.08) : (active ? 0.077 : 0.044);
    // Widgets have no translucent material to blur: the card is the opaque form of it.
    m_card->setStyleSheet(QStringLiteral("#LoginCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                              .arg(rgba(window, dark ? 0.94 : 0.96), rgba(border, borderOpacity)));
    if (auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(m_card->graphicsEffect()))
        shadow->setColor(QColor(0, 0, 0, int(shadowOpacity * 255)));
    m_waitingRow->setStyleSheet(QStringLiteral("#WaitingRow { background: %1; border-radius: 8px; }")
                                    .arg(dark ? rgba(Qt::white, 0.06) : rgba(Qt::black, 0.035)));
    const QColor red(Qt::red);
    m_errorBanner->setStyleSheet(
        QStringLiteral("#ErrorBanner { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(rgba(red, dark ? 0.14 : 0.08), rgba(red, dark ? 0.22 : 0.18)));
}

} // namespace quendel
