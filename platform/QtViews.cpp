// The Qt views of window models. A view applies snapshots with its widgets'
// signals blocked and posts what the user does to the model's owner; it never
// calls a handler itself.

#include "platform/QtViews.h"

#include "platform/Picture.h"
#include "platform/QtWidgets.h"
#include "platform/StatusPanes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextOption>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <map>
#include <mutex>

namespace plat {

namespace {

std::map<std::uint64_t, QtView*>& Views()
{
    static std::map<std::uint64_t, QtView*> views;
    return views;
}

QRect ToQt(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
Rect FromQt(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QColor ToQColor(Rgb c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// Static texts show '&' as a mnemonic mark unless told not to; "&&" is one '&'.
QString StaticText(const std::string& text, std::uint32_t st)
{
    QString in = QString::fromStdString(text);
    if (st & style::NoPrefix)
        return in;
    QString out;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            ++i;
            out += in[i];
            continue;
        }
        out += in[i];
    }
    return out;
}

Qt::Alignment TextAlignment(std::uint32_t st)
{
    Qt::Alignment a = (st & style::Center)  ? Qt::AlignHCenter
                      : (st & style::Right) ? Qt::AlignRight
                                            : Qt::AlignLeft;
    return a | Qt::AlignTop;
}

unsigned Modifiers(Qt::KeyboardModifiers m)
{
    unsigned out = 0;
    if (m & Qt::ShiftModifier)
        out |= modifier::Shift;
    if (m & Qt::ControlModifier)
        out |= modifier::Control;
    if (m & Qt::AltModifier)
        out |= modifier::Alt;
    return out;
}

unsigned Buttons(Qt::MouseButtons b)
{
    unsigned out = 0;
    if (b & Qt::LeftButton)
        out |= mouse::Left;
    if (b & Qt::RightButton)
        out |= mouse::Right;
    if (b & Qt::MiddleButton)
        out |= mouse::Middle;
    return out;
}

// Qt keys to the desktop's virtual keys.
int VirtualKey(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return key::F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return key::Back;
    case Qt::Key_Tab: return key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Return;
    case Qt::Key_Shift: return key::Shift;
    case Qt::Key_Control: return key::Control;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_Space: return key::Space;
    case Qt::Key_PageUp: return key::PageUp;
    case Qt::Key_PageDown: return key::PageDown;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return key::Insert;
    case Qt::Key_Delete: return key::Delete;
    default: return 0;
    }
}

bool SameMenus(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const MenuItem& x = a[i];
        const MenuItem& y = b[i];
        if (x.id != y.id || x.text != y.text || x.checked != y.checked || x.enabled != y.enabled ||
            x.separator != y.separator || !SameMenus(x.submenu, y.submenu))
            return false;
    }
    return true;
}

// The same buttons in the same places; their pressed and enabled states may
// differ.
bool SameToolLayout(const std::vector<ToolButton>& a, const std::vector<ToolButton>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].separator != b[i].separator || a[i].toolTip != b[i].toolTip ||
            a[i].image != b[i].image)
            return false;
    }
    return true;
}

// A button is checkable only while pressed, so that a click on a button that
// is not pressed does not press it ahead of the model.
void ShowToolState(QAction& action, const ToolButton& b)
{
    QSignalBlocker block(&action);
    if (action.isCheckable() != b.checked)
        action.setCheckable(b.checked);
    if (action.isChecked() != b.checked)
        action.setChecked(b.checked);
    if (action.isEnabled() != b.enabled)
        action.setEnabled(b.enabled);
}

// Draws list items with their tab stops.
class TabStopDelegate final : public QStyledItemDelegate {
public:
    explicit TabStopDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    std::vector<int> stops;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        QString text = opt.text;
        opt.text.clear();
        const QWidget* w = option.widget;
        QStyle* st = w ? w->style() : QApplication::style();
        st->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        QTextOption to;
        QList<QTextOption::Tab> tabs;
        for (int s : stops)
            tabs.append(QTextOption::Tab(s, QTextOption::LeftTab));
        // As on the desktop: a single stop repeats at every multiple of it.
        if (tabs.isEmpty())
            to.setTabStopDistance(32);
        else if (tabs.size() == 1)
            to.setTabStopDistance(stops.front());
        else
            to.setTabs(tabs);
        to.setWrapMode(QTextOption::NoWrap);
        p->save();
        p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Text));
        p->drawText(QRectF(opt.rect.adjusted(2, 0, -2, 0)), text, to);
        p->restore();
    }

    // One line of the font per item, as the model counts the lines that fit.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(option.fontMetrics.height());
        return size;
    }
};

// What a scroll bar's action stands for on the desktop.
std::optional<ScrollCode> ScrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineDown;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageDown;
    case QAbstractSlider::SliderToMinimum: return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum: return ScrollCode::Bottom;
    case QAbstractSlider::SliderMove: return ScrollCode::ThumbTrack;
    default: return std::nullopt;
    }
}

} // namespace

void FillQMenu(QMenu& menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu.addSeparator();
        } else if (!item.submenu.empty()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(item.text));
            sub->setEnabled(item.enabled);
            FillQMenu(*sub, item.submenu);
        } else {
            QString text = QString::fromStdString(item.text);
            QString shortcut;
            int tab = static_cast<int>(text.indexOf('\t'));
            if (tab >= 0) {
                shortcut = text.mid(tab + 1);
                text = text.left(tab);
            }
            QAction* action = menu.addAction(text);
            if (!shortcut.isEmpty())
                action->setShortcut(QKeySequence(shortcut));
            action->setShortcutVisibleInContextMenu(true);
            action->setData(item.id);
            action->setCheckable(item.checked);
            action->setChecked(item.checked);
            action->setEnabled(item.enabled);
        }
    }
}

// ---- the client surface ----

QCursor MakeCursor(Cursor cursor)
{
    if (cursor == Cursor::Arrow)
        return QCursor(Qt::ArrowCursor);
    if (cursor == Cursor::Wait)
        return QCursor(Qt::WaitCursor);
    // Made once and kept to the end: a cursor's pixmap must not outlive the
    // application object, as a static one would.
    static auto* made = new std::map<Cursor, QCursor>();
    auto it = made->find(cursor);
    if (it != made->end())
        return it->second;
    const CursorShape shape = ShapeOf(cursor);
    QImage image(kCursorSize, kCursorSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; shape.rows && y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize && x < static_cast<int>(shape.rows[y].size()); ++x) {
            const char c = shape.rows[y][x];
            if (c == 'X')
                image.setPixel(x, y, 0xff000000u);
            else if (c == '.')
                image.setPixel(x, y, 0xffffffffu);
        }
    return made->emplace(cursor, QCursor(QPixmap::fromImage(image), shape.hotSpot.x, shape.hotSpot.y))
        .first->second;
}

// Repeats of a held key whose event the owner has not taken yet: later
// repeats add to its count instead of queueing behind it.
struct KeyPile {
    std::mutex lock;
    int count = 0;
    bool taken = false;
};

// Paints the presented picture (and the rubber band over it), shows the
// cursor of the zone under the pointer, and turns mouse and keys into events.
class QtSurface final : public QWidget {
public:
    QtSurface(QWidget* parent, std::shared_ptr<ViewLink> link, std::uint64_t target)
        : QWidget(parent), link_(std::move(link)), target_(target)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
    }

    void SetPicture(std::shared_ptr<const Picture> picture)
    {
        if (picture == picture_)
            return;
        picture_ = std::move(picture);
        update();
    }
    void SetFramed(bool framed) { framed_ = framed; }
    // On a dialog's surface Escape is the dialog's, not the picture's: it goes
    // up to the dialog window, which makes it the dialog's Cancel.
    void SetEscapeToDialog(bool toDialog) { escapeToDialog_ = toDialog; }
    void SetRubberBand(const Rect& band)
    {
        if (band == band_)
            return;
        // Only the old and the new frame need painting again.
        if (!band_.IsEmpty())
            update(ToQt(band_));
        band_ = band;
        if (!band_.IsEmpty())
            update(ToQt(band_));
    }
    void SetCursors(const std::vector<CursorZone>& zones, Cursor elsewhere)
    {
        zones_ = zones;
        elsewhere_ = elsewhere;
        const QPoint at = mapFromGlobal(QCursor::pos());
        ShowCursor({at.x(), at.y()});
    }
    Cursor Shown() const { return shown_; }
    // Told when the surface moves or changes size within its window.
    std::function<void()> onGeometry;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (onGeometry)
            onGeometry();
    }
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (onGeometry)
            onGeometry();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (picture_ && !picture_->IsNull())
            p.drawImage(0, 0, picture_->Native());
        if (framed_) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
        if (!band_.IsEmpty())
            DrawBand(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        held_ |= Buttons(e->button());
        Post(MouseEvent::Down, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        held_ &= ~Buttons(e->button());
        Post(MouseEvent::Up, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ShowCursor({static_cast<int>(e->position().x()), static_cast<int>(e->position().y())});
        Post(MouseEvent::Move, e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        held_ |= Buttons(e->button());
        Post(MouseEvent::DoubleClick, e);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        ViewEvent ev;
        ev.type = ViewEvent::Mouse;
        ev.target = target_;
        ev.mouse.type = MouseEvent::Wheel;
        ev.mouse.buttons = Buttons(e->buttons());
        ev.mouse.modifiers = Modifiers(e->modifiers());
        ev.mouse.at = {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
        ev.mouse.wheelDelta = e->angleDelta().y();
        DeliverToOwner(link_, std::move(ev));
    }
    void keyPressEvent(QKeyEvent* e) override { PostKey(true, e); }
    void keyReleaseEvent(QKeyEvent* e) override { PostKey(false, e); }
    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        PostFocus(true);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        // Whatever took the focus (a box, a menu, another window) took the
        // mouse with it: a press here will see no release.
        Cancel();
        PostFocus(false);
    }
    void hideEvent(QHideEvent* e) override
    {
        QWidget::hideEvent(e);
        Cancel();
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::ActivationChange && !isActiveWindow())
            Cancel();
    }

private:
    // The desktop's drag rectangle: a 3-pixel frame of every other pixel
    // inverted, so drawing it needs nothing of the picture below.
    void DrawBand(QPainter& p)
    {
        const QRect r = ToQt(band_);
        const int t = 3;
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QBrush halftone(Qt::white, Qt::Dense4Pattern);
        if (r.width() <= 2 * t || r.height() <= 2 * t) {
            p.fillRect(r, halftone);
            return;
        }
        p.fillRect(QRect(r.left(), r.top(), r.width(), t), halftone);
        p.fillRect(QRect(r.left(), r.bottom() - t + 1, r.width(), t), halftone);
        p.fillRect(QRect(r.left(), r.top() + t, t, r.height() - 2 * t), halftone);
        p.fillRect(QRect(r.right() - t + 1, r.top() + t, t, r.height() - 2 * t), halftone);
    }
    void ShowCursor(Point at)
    {
        const Cursor c = CursorAt(zones_, elsewhere_, at);
        if (c == shown_ && shownOnce_)
            return;
        shown_ = c;
        shownOnce_ = true;
        setCursor(MakeCursor(c));
    }
    // Only a drag (left or middle button) is broken off; a right button's
    // press went to the context menu it opened.
    void Cancel()
    {
        const bool dragging = (held_ & (mouse::Left | mouse::Middle)) != 0;
        held_ = 0;
        if (!dragging)
            return;
        ViewEvent ev;
        ev.type = ViewEvent::CancelMode;
        ev.target = target_;
        DeliverToOwner(link_, std::move(ev));
    }
    void PostFocus(bool gained)
    {
        ViewEvent ev;
        ev.type = ViewEvent::WindowFocus;
        ev.target = target_;
        ev.index = gained ? 1 : 0;
        DeliverToOwner(link_, std::move(ev));
    }
    void Post(MouseEvent::Type type, QMouseEvent* e)
    {
        ViewEvent ev;
        ev.type = ViewEvent::Mouse;
        ev.target = target_;
        ev.mouse.type = type;
        ev.mouse.button = Buttons(e->button());
        ev.mouse.buttons = Buttons(e->buttons());
        ev.mouse.modifiers = Modifiers(e->modifiers());
        ev.mouse.at = {static_cast<int>(e->position().x()), static_cast<int>(e->position().y())};
        DeliverToOwner(link_, std::move(ev));
    }
    void PostKey(bool down, QKeyEvent* e)
    {
        int vk = VirtualKey(e->key());
        if (!vk || (escapeToDialog_ && vk == key::Escape)) {
            e->ignore();
            return;
        }
        const unsigned mods = Modifiers(e->modifiers());
        const int count = std::max(1, e->count());
        const bool repeat = down && e->isAutoRepeat();
        if (repeat && pile_ && pileKey_ == vk && pileMods_ == mods) {
            std::lock_guard<std::mutex> hold(pile_->lock);
            if (!pile_->taken) {
                pile_->count += count;
                return;
            }
        }
        // Anything else closes the pile: later repeats queue behind it.
        pile_.reset();
        ViewEvent ev;
        ev.type = ViewEvent::Key;
        ev.target = target_;
        ev.key.down = down;
        ev.key.key = vk;
        ev.key.modifiers = mods;
        ev.key.text = e->text().toStdString();
        ev.key.repeat = count;
        if (!repeat) {
            DeliverToOwner(link_, std::move(ev));
            return;
        }
        pile_ = std::make_shared<KeyPile>();
        pile_->count = count;
        pileKey_ = vk;
        pileMods_ = mods;
        DeliverToOwner(link_, std::move(ev), [pile = pile_](ViewEvent& taken) {
            std::lock_guard<std::mutex> hold(pile->lock);
            pile->taken = true;
            taken.key.repeat = pile->count;
        });
    }

    std::shared_ptr<ViewLink> link_;
    std::uint64_t target_;
    std::shared_ptr<const Picture> picture_;
    bool framed_ = false;
    bool escapeToDialog_ = false;
    Rect band_;
    std::vector<CursorZone> zones_;
    Cursor elsewhere_ = Cursor::Arrow;
    Cursor shown_ = Cursor::Arrow;
    bool shownOnce_ = false;
    unsigned held_ = 0;
    std::shared_ptr<KeyPile> pile_;
    int pileKey_ = 0;
    unsigned pileMods_ = 0;
};

// ---- controls ----

class QtControlSet final : public QObject {
public:
    QtControlSet(QWidget* parent, std::shared_ptr<ViewLink> link, std::uint64_t target)
        : parent_(parent), link_(std::move(link)), target_(target)
    {
    }

    void Apply(const std::vector<ControlState>& controls)
    {
        // Controls are only ever added, so an index keeps its control.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (i >= entries_.size())
                entries_.push_back(Create(controls[i]));
            Update(entries_[i], controls[i]);
        }
    }

    QWidget* Widget(int id) const
    {
        for (const Entry& e : entries_)
            if (e.id == id && id != kNoId)
                return e.widget;
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            for (const Entry& e : entries_) {
                if (e.widget == watched && e.id != kNoId) {
                    Post(ViewEvent::Focus, e.id);
                    break;
                }
            }
        }
        return false;
    }

private:
    struct Entry {
        int id = kNoId;
        ControlKind kind = ControlKind::StaticText;
        QWidget* widget = nullptr;
        std::uint32_t selSerial = 0;
        bool first = true;
        ControlState last;
    };

    void Post(ViewEvent::Type type, int id, int index = -1, std::string text = std::string(), int position = 0)
    {
        ViewEvent ev;
        ev.type = type;
        ev.target = target_;
        ev.id = id;
        ev.index = index;
        ev.text = std::move(text);
        ev.position = position;
        DeliverToOwner(link_, std::move(ev));
    }

    Entry Create(const ControlState& s)
    {
        Entry e;
        e.id = s.id;
        e.kind = s.kind;
        const int id = s.id;
        switch (s.kind) {
        case ControlKind::StaticText: {
            auto* w = new QLabel(parent_);
            w->setWordWrap(!(s.style & style::NoWrap));
            w->setAlignment(TextAlignment(s.style));
            if (s.style & (style::Border | style::Sunken))
                w->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            e.widget = w;
            break;
        }
        case ControlKind::Edit:
            if (s.style & style::Multiline) {
                auto* w = new QPlainTextEdit(parent_);
                w->setReadOnly(s.style & style::ReadOnly);
                QObject::connect(w, &QPlainTextEdit::textChanged, this, [this, w, id] {
                    Post(ViewEvent::Text, id, -1, w->toPlainText().toStdString());
                });
                e.widget = w;
            } else {
                auto* w = new QLineEdit(parent_);
                w->setReadOnly(s.style & style::ReadOnly);
                if (s.style & style::Password)
                    w->setEchoMode(QLineEdit::Password);
                if (s.style & style::Number)
                    w->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), w));
                w->setAlignment((s.style & style::Center)  ? Qt::AlignHCenter
                                : (s.style & style::Right) ? Qt::AlignRight
                                                           : Qt::AlignLeft);
                QObject::connect(w, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                    Post(ViewEvent::Text, id, -1, t.toStdString());
                });
                e.widget = w;
            }
            break;
        case ControlKind::PushButton:
        case ControlKind::DefaultButton:
        case ControlKind::UnitsButton: {
            auto* w = new QPushButton(parent_);
            w->setDefault(s.kind == ControlKind::DefaultButton);
            w->setAutoDefault(s.kind != ControlKind::UnitsButton);
            QObject::connect(w, &QPushButton::clicked, this, [this, id] { Post(ViewEvent::Click, id); });
            e.widget = w;
            break;
        }
        case ControlKind::CheckBox: {
            auto* w = new QCheckBox(parent_);
            QObject::connect(w, &QCheckBox::clicked, this, [this, id] { Post(ViewEvent::Click, id); });
            e.widget = w;
            break;
        }
        case ControlKind::RadioButton: {
            auto* w = new QRadioButton(parent_);
            // The model keeps the group; the button only shows it.
            w->setAutoExclusive(false);
            QObject::connect(w, &QRadioButton::clicked, this, [this, id] { Post(ViewEvent::Click, id); });
            e.widget = w;
            break;
        }
        case ControlKind::GroupBox: {
            auto* w = new QGroupBox(parent_);
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            e.widget = w;
            break;
        }
        case ControlKind::DropDownList:
        case ControlKind::ComboBox: {
            auto* w = new QComboBox(parent_);
            w->setEditable(s.kind == ControlKind::ComboBox);
            w->setInsertPolicy(QComboBox::NoInsert);
            QObject::connect(w, &QComboBox::activated, this,
                             [this, id](int index) { Post(ViewEvent::Select, id, index); });
            if (QLineEdit* edit = w->lineEdit())
                QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& t) {
                    Post(ViewEvent::Text, id, -1, t.toStdString());
                });
            e.widget = w;
            break;
        }
        case ControlKind::ListBox: {
            auto* w = new QListWidget(parent_);
            w->setItemDelegate(new TabStopDelegate(w));
            QObject::connect(w, &QListWidget::currentRowChanged, this,
                             [this, id](int row) { Post(ViewEvent::Select, id, row); });
            QObject::connect(w, &QListWidget::itemDoubleClicked, this, [this, id, w](QListWidgetItem* it) {
                Post(ViewEvent::DoubleClick, id, w->row(it));
            });
            e.widget = w;
            break;
        }
        case ControlKind::ProgressBar: {
            auto* w = new QProgressBar(parent_);
            w->setTextVisible(false);
            e.widget = w;
            break;
        }
        case ControlKind::Picture: {
            auto* w = new QLabel(parent_);
            e.widget = w;
            break;
        }
        case ControlKind::ScrollBar: {
            auto* w = new QScrollBar(Qt::Vertical, parent_);
            // The owner moves the bar; the view only reports what was done.
            QObject::connect(w, &QAbstractSlider::actionTriggered, this, [this, id, w](int action) {
                if (std::optional<ScrollCode> code = ScrollCodeOf(action))
                    Post(ViewEvent::Scroll, id, static_cast<int>(*code), {}, w->sliderPosition());
            });
            QObject::connect(w, &QAbstractSlider::sliderReleased, this, [this, id, w] {
                Post(ViewEvent::Scroll, id, static_cast<int>(ScrollCode::ThumbPosition), {}, w->sliderPosition());
                Post(ViewEvent::Scroll, id, static_cast<int>(ScrollCode::EndScroll));
            });
            e.widget = w;
            break;
        }
        }
        e.widget->installEventFilter(this);
        if (s.kind == ControlKind::GroupBox)
            e.widget->lower();
        e.widget->show();
        return e;
    }

    void Update(Entry& e, const ControlState& s)
    {
        QWidget* w = e.widget;
        QSignalBlocker block(w);
        const ControlState& old = e.last;
        const bool first = e.first;
        if (first || s.rect != old.rect) {
            QRect r = ToQt(s.rect);
            // A drop-down's template height includes its list.
            if (s.kind == ControlKind::DropDownList || s.kind == ControlKind::ComboBox)
                r.setHeight(std::min(r.height(), w->sizeHint().height()));
            w->setGeometry(r);
        }
        if (first || s.enabled != old.enabled)
            w->setEnabled(s.enabled);
        if (first || s.visible != old.visible)
            w->setVisible(s.visible);

        switch (s.kind) {
        case ControlKind::StaticText:
            if (first || s.text != old.text)
                static_cast<QLabel*>(w)->setText(StaticText(s.text, s.style));
            break;
        case ControlKind::Edit:
            if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
                QString t = QString::fromStdString(s.text);
                if (pe->toPlainText() != t)
                    pe->setPlainText(t);
            } else if (auto* le = qobject_cast<QLineEdit*>(w)) {
                QString t = QString::fromStdString(s.text);
                // The user's own typing is already there: leave the caret alone.
                if (le->text() != t)
                    le->setText(t);
                if (s.selSerial != e.selSerial) {
                    if (s.selStart == s.selEnd)
                        le->setCursorPosition(s.selEnd);
                    else
                        le->setSelection(s.selStart, s.selEnd - s.selStart);
                    e.selSerial = s.selSerial;
                }
            }
            break;
        case ControlKind::PushButton:
        case ControlKind::DefaultButton:
        case ControlKind::UnitsButton:
            if (first || s.text != old.text)
                static_cast<QPushButton*>(w)->setText(QString::fromStdString(s.text));
            break;
        case ControlKind::CheckBox: {
            auto* cb = static_cast<QCheckBox*>(w);
            if (first || s.text != old.text)
                cb->setText(QString::fromStdString(s.text));
            cb->setTristate(s.check == 2);
            cb->setCheckState(s.check == 2 ? Qt::PartiallyChecked
                              : s.check  ? Qt::Checked
                                         : Qt::Unchecked);
            break;
        }
        case ControlKind::RadioButton: {
            auto* rb = static_cast<QRadioButton*>(w);
            if (first || s.text != old.text)
                rb->setText(QString::fromStdString(s.text));
            rb->setChecked(s.check == 1);
            break;
        }
        case ControlKind::GroupBox:
            if (first || s.text != old.text)
                static_cast<QGroupBox*>(w)->setTitle(StaticText(s.text, s.style));
            break;
        case ControlKind::DropDownList:
        case ControlKind::ComboBox: {
            auto* cb = static_cast<QComboBox*>(w);
            if (first || s.items != old.items) {
                cb->clear();
                for (const std::string& item : s.items)
                    cb->addItem(QString::fromStdString(item));
            }
            if (cb->currentIndex() != s.selection)
                cb->setCurrentIndex(s.selection);
            if (s.kind == ControlKind::ComboBox && cb->lineEdit()) {
                QString t = QString::fromStdString(s.text);
                if (cb->lineEdit()->text() != t)
                    cb->lineEdit()->setText(t);
            }
            break;
        }
        case ControlKind::ListBox: {
            auto* lb = static_cast<QListWidget*>(w);
            if (first || s.tabStops != old.tabStops) {
                static_cast<TabStopDelegate*>(lb->itemDelegate())->stops = s.tabStops;
                lb->viewport()->update();
            }
            if (first || s.items != old.items) {
                lb->clear();
                for (const std::string& item : s.items)
                    lb->addItem(QString::fromStdString(item));
            }
            if (lb->currentRow() != s.selection)
                lb->setCurrentRow(s.selection);
            break;
        }
        case ControlKind::ProgressBar: {
            auto* pb = static_cast<QProgressBar*>(w);
            pb->setRange(s.rangeMin, s.rangeMax);
            pb->setValue(s.position);
            if (s.hasBarColour && (first || !old.hasBarColour || s.barColour != old.barColour))
                pb->setStyleSheet(QString("QProgressBar::chunk { background-color: %1; }")
                                      .arg(ToQColor(s.barColour).name()));
            break;
        }
        case ControlKind::ScrollBar: {
            auto* sb = static_cast<QScrollBar*>(w);
            if (first || s.rangeMin != old.rangeMin || s.rangeMax != old.rangeMax)
                sb->setRange(s.rangeMin, s.rangeMax);
            // Not under the user's drag: the thumb follows the hand until it
            // is let go, and then goes where the owner put it.
            if (!sb->isSliderDown() && sb->value() != s.position)
                sb->setValue(s.position);
            break;
        }
        case ControlKind::Picture: {
            auto* label = static_cast<QLabel*>(w);
            label->setAlignment((s.style & (style::CenterImage | style::Icon)) ? Qt::AlignCenter
                                                                              : Qt::AlignLeft | Qt::AlignTop);
            if (first || s.picture != old.picture) {
                if (s.picture && !s.picture->IsNull())
                    label->setPixmap(QPixmap::fromImage(s.picture->Native()));
                else
                    label->clear();
            }
            break;
        }
        }
        e.last = s;
        e.first = false;
    }

    QWidget* parent_;
    std::shared_ptr<ViewLink> link_;
    std::uint64_t target_;
    std::vector<Entry> entries_;
};

// ---- the status bar ----

// Panes at fixed right edges with their texts, and the embedded progress bars
// kept inside their panes less 2 pixels.
class QtPaneBar final : public QStatusBar {
public:
    QtPaneBar(QWidget* parent, std::shared_ptr<StatusPanes> panes)
        : QStatusBar(parent), panes_(std::move(panes))
    {
        setSizeGripEnabled(false);
        QPointer<QtPaneBar> self(this);
        panes_->SetListener([self] {
            if (self)
                self->Refresh();
        });
        Refresh();
    }
    ~QtPaneBar() override { panes_->SetListener(nullptr); }

    const std::shared_ptr<StatusPanes>& Panes() const { return panes_; }
    QProgressBar* Bar(int pane) const
    {
        return pane >= 0 && pane < static_cast<int>(bars_.size()) ? bars_[pane] : nullptr;
    }

    void Refresh()
    {
        state_ = panes_->Snapshot();
        bars_.resize(state_.bars.size(), nullptr);
        for (std::size_t i = 0; i < state_.bars.size(); ++i) {
            const StatusPanes::Bar& b = state_.bars[i];
            if (!b.exists) {
                delete bars_[i];
                bars_[i] = nullptr;
                continue;
            }
            if (!bars_[i]) {
                bars_[i] = new QProgressBar(this);
                bars_[i]->setTextVisible(false);
                bars_[i]->setStyleSheet(QString("QProgressBar::chunk { background-color: %1; }")
                                            .arg(ToQColor(b.colour).name()));
                bars_[i]->show();
            }
            bars_[i]->setRange(b.minimum, b.maximum);
            bars_[i]->setValue(b.position);
        }
        LayOut();
        update();
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QStatusBar::resizeEvent(e);
        LayOut();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (int i = 0; i < static_cast<int>(state_.rightEdges.size()); ++i) {
            QRect r = ToQt(StatusPanes::PaneRect(state_.rightEdges, i, width(), height()));
            if (r.width() <= 0)
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 1, -1, -1));
            if (i < static_cast<int>(state_.texts.size()) && !state_.texts[i].empty()) {
                p.setPen(palette().color(QPalette::WindowText));
                p.drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           QString::fromStdString(state_.texts[i]));
            }
        }
    }

private:
    void LayOut()
    {
        for (std::size_t i = 0; i < bars_.size(); ++i) {
            if (!bars_[i])
                continue;
            Rect pane = StatusPanes::PaneRect(state_.rightEdges, static_cast<int>(i), width(), height());
            bars_[i]->setGeometry(ToQt(StatusPanes::ProgressRect(pane)));
        }
    }

    std::shared_ptr<StatusPanes> panes_;
    StatusPanes::State state_;
    std::vector<QProgressBar*> bars_;
};

// ---- top-level widgets ----

namespace {

// The title bar and borders around top-level `top`: as the window manager
// has told them, else as the toolkit has measured them; none while neither
// knows.
std::optional<QMargins> KnownFrame(const QWidget& top)
{
    if (std::optional<QMargins> told = FrameExtents(top))
        return told;
    const QRect frame = FrameOnScreen(top);
    const QRect inner = top.geometry();
    if (frame == inner)
        return std::nullopt;
    return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                    frame.bottom() - inner.bottom());
}

} // namespace

// Routes the window-level Qt events of a top-level widget to its view.
struct TopEvents {
    virtual ~TopEvents() = default;
    virtual void Closing() = 0;
    virtual void Moved() = 0;
    // The window system maximised, minimised or restored the window.
    virtual void StateChanged() = 0;
    virtual void DialogCommand(int id) = 0;
};

class QtTopDialog final : public QDialog {
public:
    QtTopDialog(TopEvents* events, Qt::WindowFlags flags) : QDialog(nullptr, flags), events_(events) {}
    void Detach() { events_ = nullptr; }

    void accept() override {}
    // Escape, as on the desktop: Cancel (IdCancel), whether or not the dialog
    // has a button of that id; the owner decides what Cancel does (a dialog's
    // close box is Cancel too).
    void reject() override
    {
        if (events_)
            events_->DialogCommand(IdCancel);
    }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (events_)
            events_->Closing();
    }
    void moveEvent(QMoveEvent* e) override
    {
        QDialog::moveEvent(e);
        if (events_)
            events_->Moved();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QDialog::resizeEvent(e);
        if (events_)
            events_->Moved();
    }
    void changeEvent(QEvent* e) override
    {
        QDialog::changeEvent(e);
        if (events_ && e->type() == QEvent::WindowStateChange)
            events_->StateChanged();
    }

private:
    TopEvents* events_;
};

class QtTopFrame final : public QMainWindow {
public:
    explicit QtTopFrame(TopEvents* events) : events_(events) {}
    void Detach() { events_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (events_)
            events_->Closing();
    }
    void moveEvent(QMoveEvent* e) override
    {
        QMainWindow::moveEvent(e);
        if (events_)
            events_->Moved();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QMainWindow::resizeEvent(e);
        if (events_)
            events_->Moved();
    }
    void changeEvent(QEvent* e) override
    {
        QMainWindow::changeEvent(e);
        if (events_ && e->type() == QEvent::WindowStateChange)
            events_->StateChanged();
    }

private:
    TopEvents* events_;
};

// A child window in a frame's child area.
class QtSubWindow final : public QMdiSubWindow {
public:
    explicit QtSubWindow(TopEvents* events) : events_(events) {}
    void Detach() { events_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (events_)
            events_->Closing();
    }
    void moveEvent(QMoveEvent* e) override
    {
        QMdiSubWindow::moveEvent(e);
        if (events_)
            events_->Moved();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QMdiSubWindow::resizeEvent(e);
        if (events_)
            events_->Moved();
    }
    void changeEvent(QEvent* e) override
    {
        QMdiSubWindow::changeEvent(e);
        if (events_ && e->type() == QEvent::WindowStateChange)
            events_->StateChanged();
    }

private:
    TopEvents* events_;
};

// ---- the view ----

struct QtView::Parts final : TopEvents {
    QtView* view = nullptr;
    std::shared_ptr<ViewLink> link;
    WindowKind kind = WindowKind::Plain;
    QPointer<QWidget> top;
    QtTopDialog* dialog = nullptr;
    QtTopFrame* frame = nullptr;
    QtSurface* surface = nullptr;
    // Frames with a child area.
    QMdiArea* childArea = nullptr;
    // Child windows: in a frame's child area, or over a window's surface.
    QtSubWindow* sub = nullptr;
    QPointer<QMdiArea> subArea;
    bool overlay = false;
    std::unique_ptr<QtControlSet> controls;
    // Property sheets.
    QTabWidget* tabs = nullptr;
    std::vector<QtSurface*> pageSurfaces;
    std::vector<std::unique_ptr<QtControlSet>> pageControls;
    std::vector<std::uint64_t> pageHandles;
    QPushButton* applyButton = nullptr;
    // Frames.
    QToolBar* toolBar = nullptr;
    QtPaneBar* paneBar = nullptr;
    std::vector<MenuItem> menus;
    // The buttons last shown, and their actions (null for separators).
    std::vector<ToolButton> tools;
    std::vector<QAction*> toolActions;
    bool menusShown = false;
    // The model's maximised state has been applied once; applying it again
    // would raise the window above boxes shown since.
    bool maximizeApplied = false;

    bool applying = false;
    bool firstApply = true;
    Rect lastCentral;

    Rect Central() const
    {
        return FromQt(QRect(surface->mapToGlobal(QPoint(0, 0)), surface->size()));
    }

    // A single-shot timer of the window's, made on first use, that runs
    // `fire` each time it runs out.
    QTimer* OwnTimer(QTimer*& timer, std::function<void()> fire)
    {
        if (!timer) {
            timer = new QTimer(top.data());
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
        }
        return timer;
    }

    // A placement of a shown top-level window, which the window system
    // carries out in steps, each reported (under X11: resized, then moved,
    // the window manager keeping the window on the screen on the way, and
    // the toolkit measuring the frame from what it asked and the client
    // area from where the window still is). Taken as the user's moves,
    // those steps would put the window back where it stood. The owner hears
    // of the window again once it stands where it was asked, or once the
    // window system has had a while to put it elsewhere.
    static constexpr int kSettleMs = 1500;
    // Where the window is to end is not known (restored from the maximised
    // state it was first shown in): it stands once the window system has
    // left it alone this long. The frame's extents come last under X11, in
    // a report of their own or in none: the window's place read then is
    // the one the window system chose.
    static constexpr int kQuietMs = 300;
    bool settling = false;
    bool settleQuiet = false;
    QPoint settleAt;
    QSize settleSize;
    QTimer* settleTimer = nullptr;
    QElapsedTimer settleBegun;
    void Settle(QPoint frameAt, QSize clientSize) { StartSettling(false, frameAt, clientSize); }
    void SettleWhenQuiet() { StartSettling(true, QPoint(), QSize()); }
    void StartSettling(bool quiet, QPoint frameAt, QSize clientSize)
    {
        OwnTimer(settleTimer, [this] {
            settling = false;
            Report(true);
        });
        settling = true;
        settleQuiet = quiet;
        settleAt = frameAt;
        settleSize = clientSize;
        settleBegun.start();
        settleTimer->start(quiet ? kQuietMs : kSettleMs);
    }
    std::uint32_t geometrySerial = 0;
    std::uint32_t raiseSerial = 0;
    std::uint32_t focusSerial = 0;

    void Closing() override
    {
        ViewEvent ev;
        ev.type = ViewEvent::Close;
        DeliverToOwner(link, std::move(ev));
    }
    // Where the window and its client area are: on the screen, or in the
    // parent's pixels for a child.
    std::pair<Rect, Rect> Placement() const
    {
        if (sub) {
            const QPoint client = surface->mapTo(sub->parentWidget(), QPoint(0, 0));
            return {FromQt(sub->geometry()), FromQt(QRect(client, surface->size()))};
        }
        if (overlay)
            return {FromQt(surface->geometry()), FromQt(surface->geometry())};
        return {FromQt(FrameOnScreen(*top)), FromQt(QRect(top->mapToGlobal(QPoint(0, 0)), top->size()))};
    }
    void Moved() override { Report(true); }
    // How the window system shows the window now.
    ShowState Shown() const
    {
        const Qt::WindowStates state = top ? top->windowState() : Qt::WindowNoState;
        if (state & Qt::WindowMinimized)
            return ShowState::Minimized;
        if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return ShowState::Maximized;
        return ShowState::Normal;
    }
    // Where the window stood in the normal state, as last reported.
    bool normalKnown = false;
    QPoint normalAt;
    QSize normalSize;
    ShowState lastShown = ShowState::Normal;
    void StateChanged() override
    {
        const ShowState now = Shown();
        const ShowState was = lastShown;
        lastShown = now;
        if (now != ShowState::Normal) {
            // Maximised or minimised: the window system has taken the window
            // out of any placement under way, and what it reports from now
            // on is where the window is.
            if (settling) {
                settling = false;
                settleTimer->stop();
            }
        } else if (was == ShowState::Maximized && !normalKnown && !settling && !sub && !overlay) {
            SettleWhenQuiet();
        } else if (was == ShowState::Maximized && normalKnown && !settling) {
            // Restored: the window manager takes the window back where it
            // stood, in steps (under X11: the state first, while the window
            // still has the screen's size, then the window's old place with
            // the screen's size, then its old size). Taken as the user's
            // moves, those steps would be corrected (AdjustPlacement), and
            // the window left at the screen's width.
            Settle(normalAt, normalSize);
        }
        Report(true);
    }
    // `fromWindowSystem`: the window system has reported a change (else the
    // toolkit tells what it has asked for).
    void Report(bool fromWindowSystem)
    {
        if (applying || !top || !top->isVisible())
            return;
        if (settling && settleQuiet) {
            if (fromWindowSystem && settleBegun.elapsed() < kSettleMs)
                settleTimer->start(kQuietMs);
            return;
        }
        if (settling) {
            if (FrameOnScreen(*top).topLeft() != settleAt || top->size() != settleSize)
                return;
            if (fromWindowSystem) {
                settling = false;
                settleTimer->stop();
            }
        }
        ViewEvent ev;
        ev.type = ViewEvent::Geometry;
        ev.geometrySerial = geometrySerial;
        ev.showState = Shown();
        std::tie(ev.windowRect, ev.clientRect) = Placement();
        if (ev.showState == ShowState::Normal && !sub && !overlay) {
            normalKnown = true;
            normalAt = FrameOnScreen(*top).topLeft();
            normalSize = top->size();
        }
        if (frame && surface) {
            ev.centralRect = Central();
            lastCentral = ev.centralRect;
        }
        const bool frameUnknown = !sub && !overlay && ev.windowRect == ev.clientRect;
        const bool normalTop = !sub && !overlay && ev.showState == ShowState::Normal;
        lastReportedWindow = ev.windowRect;
        DeliverToOwner(link, std::move(ev));
        if (frameUnknown)
            LookForFrame();
        if (normalTop)
            LookAtServerSize();
    }
    // The size reported after a placement of the program's is the one the
    // toolkit asked for; a window manager still placing the window can let
    // that request go and keep the size the window had, and nothing tells.
    // A while after the placement, the X server is asked what it holds, and
    // the size asked for again if it still holds the one before (a few
    // times at most: a manager may hold to its own). Whatever else it holds
    // came from the window system or the user, and stands.
    static constexpr int kServerLookMs = 400;
    static constexpr int kServerLookFor = 3000;
    static constexpr int kServerAsks = 3;
    QTimer* serverLookTimer = nullptr;
    int serverAsksLeft = 0;
    QSize sizeLetGo;
    QSize sizeAsked;
    QElapsedTimer askedAt;
    void Asked(QSize before, QSize asked)
    {
        if (before == asked)
            return;
        sizeLetGo = before;
        sizeAsked = asked;
        askedAt.start();
        serverAsksLeft = kServerAsks;
    }
    void LookAtServerSize()
    {
        if (serverAsksLeft <= 0)
            return;
        OwnTimer(serverLookTimer, [this] {
            if (!top || !top->isVisible() || settling || Shown() != ShowState::Normal ||
                askedAt.elapsed() > kServerLookFor || top->size() != sizeAsked)
                return;
            if (serverAsksLeft > 0 && AskAgainForSizeNotHeld(*top, sizeLetGo)) {
                --serverAsksLeft;
                serverLookTimer->start(kServerLookMs);
            }
        });
        serverLookTimer->start(kServerLookMs);
    }
    // Under X11 the window manager tells the frame it puts around a window
    // in a property of its own, often after the window has been placed and
    // reported: the toolkit then knows the frame but tells no one. Until a
    // report shows a frame, the window's outer rectangle is looked at again
    // for a while, and reported once it has changed.
    static constexpr int kFrameLookMs = 250;
    static constexpr int kFrameLooks = 8;
    QTimer* frameLookTimer = nullptr;
    int frameLooksLeft = 0;
    Rect lastReportedWindow;
    void LookForFrame()
    {
        OwnTimer(frameLookTimer, [this] {
            if (!top || !top->isVisible() || settling)
                return;
            if (FromQt(FrameOnScreen(*top)) != lastReportedWindow)
                Report(true);
            else if (--frameLooksLeft > 0)
                frameLookTimer->start(kFrameLookMs);
        });
        frameLooksLeft = kFrameLooks;
        frameLookTimer->start(kFrameLookMs);
    }
    // A dialog or property sheet is centred (or placed) by its owner with
    // the frame the window manager will put around it, before it is first
    // shown: the frame is asked of the window manager as the window is
    // made, and once told, the owner learns it as if the window had been
    // on the screen. (Else the first opening would stand by the frame's
    // thickness from where later ones stand.)
    static constexpr int kExtentsLookMs = 50;
    static constexpr int kExtentsLooks = 60;
    QTimer* extentsTimer = nullptr;
    int extentsLooksLeft = 0;
    // The owner's latest placement, as the last snapshot carried it.
    Rect placedWindow;
    Rect placedClient;
    void AskForFrame()
    {
        top->winId();
        if (!RequestFrameExtents(*top))
            return;
        OwnTimer(extentsTimer, [this] {
            // Shown meanwhile: the window's own reports tell the frame.
            if (!top || top->isVisible())
                return;
            const std::optional<QMargins> around = FrameExtents(*top);
            if (!around) {
                if (--extentsLooksLeft > 0)
                    extentsTimer->start(kExtentsLookMs);
                return;
            }
            if (placedClient != placedWindow || placedClient.IsEmpty())
                return;
            ViewEvent ev;
            ev.type = ViewEvent::Geometry;
            ev.geometrySerial = geometrySerial;
            ev.showState = ShowState::Normal;
            // The owner placed the frame (it knew none): the frame stands
            // there, with the client area inside it, as the window will go
            // on the screen. A property sheet's tabs and buttons take the
            // room their layout asks for, which the owner cannot know: it
            // learns that size too, so that it centres the sheet as it will
            // stand.
            QSize size(placedClient.Width(), placedClient.Height());
            if (kind == WindowKind::Sheet)
                size = top->sizeHint().expandedTo(size);
            ev.clientRect = {placedWindow.left + around->left(), placedWindow.top + around->top(),
                             placedWindow.left + around->left() + size.width(),
                             placedWindow.top + around->top() + size.height()};
            ev.windowRect = {placedWindow.left, placedWindow.top,
                             ev.clientRect.right + around->right(), ev.clientRect.bottom + around->bottom()};
            DeliverToOwner(link, std::move(ev));
        });
        extentsLooksLeft = kExtentsLooks;
        extentsTimer->start(kExtentsLookMs);
    }
    void DialogCommand(int id) override
    {
        ViewEvent ev;
        ev.type = ViewEvent::Command;
        ev.id = id;
        DeliverToOwner(link, std::move(ev));
    }

    // A top-level window with an owner (a dialog, a plot frame, a window of
    // its own beside the main window) stays above the owner and is minimised
    // with it: the window system learns the owner (WM_TRANSIENT_FOR on X11).
    // So the owner coming to the front, by a click on it or by a request of
    // another thread, never covers it. The owner's view may be made after
    // this one's first snapshot; the owner is then taken at a later one.
    std::uint64_t ownerHandle = 0;
    bool ownerTaken = false;
    void TakeOwner()
    {
        if (ownerTaken || !ownerHandle || !top)
            return;
        auto owner = Views().find(ownerHandle);
        if (owner == Views().end() || !owner->second->parts_->top)
            return;
        QWidget* ownerTop = owner->second->parts_->top->window();
        ownerTop->winId();
        top->winId();
        if (!ownerTop->windowHandle() || !top->windowHandle())
            return;
        top->windowHandle()->setTransientParent(ownerTop->windowHandle());
        ownerTaken = true;
    }
};

QtView::QtView(std::shared_ptr<ViewLink> link, const WindowSnapshot& first) : parts_(std::make_unique<Parts>())
{
    Parts& p = *parts_;
    p.view = this;
    p.link = std::move(link);
    p.kind = first.kind;
    const std::uint64_t handle = p.link->handle;

    // A child lives in its parent's view, when that is there.
    QtView* parentView = nullptr;
    if ((first.style & wstyle::Child) && first.kind == WindowKind::Plain && first.parent) {
        auto it = Views().find(first.parent);
        if (it != Views().end() && it->second->parts_->top)
            parentView = it->second;
    }

    // A window with an owner is a dialog to the window system whatever it
    // holds: only those are kept above their owner (Qt makes an X11 window
    // transient for its owner only then).
    Qt::WindowFlags flags;
    if ((first.kind == WindowKind::Frame || first.kind == WindowKind::Plain) && !first.parent)
        flags = Qt::Window;
    else
        flags = Qt::Dialog;
    if (first.style & wstyle::NoCaption)
        flags |= Qt::FramelessWindowHint;
    else {
        flags |= Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (!(first.style & wstyle::NoSysMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (first.style & wstyle::MinMaxBoxes)
            flags |= Qt::WindowMinMaxButtonsHint;
    }
    if (first.style & wstyle::Topmost)
        flags |= Qt::WindowStaysOnTopHint;

    if (parentView && parentView->parts_->childArea) {
        p.sub = new QtSubWindow(&p);
        p.subArea = parentView->parts_->childArea;
        Qt::WindowFlags subFlags = Qt::SubWindow | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        if (!(first.style & wstyle::NoSysMenu))
            subFlags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (first.style & wstyle::MinMaxBoxes)
            subFlags |= Qt::WindowMinMaxButtonsHint;
        p.sub->setWindowFlags(subFlags);
        p.surface = new QtSurface(nullptr, p.link, handle);
        p.sub->setWidget(p.surface);
        p.subArea->addSubWindow(p.sub);
        // Hidden until the model shows it, also when the area shows first.
        p.sub->hide();
        p.top = p.sub;
        p.controls = std::make_unique<QtControlSet>(p.surface, p.link, handle);
    } else if (parentView && parentView->parts_->surface) {
        // A small pop-up over the parent's picture: above its siblings, never
        // taking the focus or the mouse from the parent.
        p.overlay = true;
        p.surface = new QtSurface(parentView->parts_->surface, p.link, handle);
        p.surface->setAttribute(Qt::WA_TransparentForMouseEvents);
        p.surface->setAttribute(Qt::WA_ShowWithoutActivating);
        p.surface->setFocusPolicy(Qt::NoFocus);
        p.surface->SetFramed(true);
        p.surface->hide();
        p.top = p.surface;
        p.controls = std::make_unique<QtControlSet>(p.surface, p.link, handle);
    } else if (first.kind == WindowKind::Frame) {
        p.frame = new QtTopFrame(&p);
        p.frame->setWindowFlags(flags);
        p.top = p.frame;
        p.surface = new QtSurface(p.frame, p.link, handle);
        p.frame->setCentralWidget(p.surface);
        // The bars around the central area settle after the frame's own
        // resize; the owner must learn the final central rectangle.
        p.surface->onGeometry = [&p] { p.Moved(); };
        p.controls = std::make_unique<QtControlSet>(p.surface, p.link, handle);
        if (first.style & wstyle::ChildArea) {
            auto* layout = new QVBoxLayout(p.surface);
            layout->setContentsMargins(0, 0, 0, 0);
            p.childArea = new QMdiArea(p.surface);
            p.childArea->setFrameShape(QFrame::NoFrame);
            // Children beyond the area are cut off, as on the desktop; the
            // area never scrolls, so its pixels stay the children's frame of
            // reference.
            p.childArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            p.childArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            p.childArea->setBackground(ToQColor(syscolour::Light3D));
            layout->addWidget(p.childArea);
        }
    } else {
        p.dialog = new QtTopDialog(&p, flags);
        p.dialog->setSizeGripEnabled(false);
        p.top = p.dialog;
        if (first.kind == WindowKind::Sheet) {
            auto* layout = new QVBoxLayout(p.dialog);
            p.tabs = new QTabWidget(p.dialog);
            layout->addWidget(p.tabs);
            auto* buttons = new QHBoxLayout();
            buttons->addStretch();
            auto addButton = [&](const char* text, int id) {
                auto* b = new QPushButton(QString::fromUtf8(text), p.dialog);
                b->setAutoDefault(false);
                QObject::connect(b, &QPushButton::clicked, b, [&p, id] { p.DialogCommand(id); });
                buttons->addWidget(b);
                return b;
            };
            addButton("OK", IdOk)->setDefault(true);
            addButton("Close", IdCancel);
            p.applyButton = addButton("&Apply", IdApply);
            layout->addLayout(buttons);
            for (const WindowSnapshot& page : first.pages) {
                auto* surface = new QtSurface(nullptr, p.link, page.handle);
                surface->SetEscapeToDialog(true);
                surface->setFont(MakeQFont(Font{page.fontFace, page.pointSize}));
                surface->setMinimumSize(page.clientRect.Width(), page.clientRect.Height());
                p.tabs->addTab(surface, StaticText(page.title, 0));
                p.pageSurfaces.push_back(surface);
                p.pageControls.push_back(std::make_unique<QtControlSet>(surface, p.link, page.handle));
                p.pageHandles.push_back(page.handle);
            }
            QObject::connect(p.tabs, &QTabWidget::currentChanged, p.tabs, [&p](int index) {
                ViewEvent ev;
                ev.type = ViewEvent::Page;
                ev.index = index;
                DeliverToOwner(p.link, std::move(ev));
            });
        } else {
            auto* layout = new QVBoxLayout(p.dialog);
            layout->setContentsMargins(0, 0, 0, 0);
            p.surface = new QtSurface(p.dialog, p.link, handle);
            p.surface->SetFramed(first.style & wstyle::NoCaption);
            // A plain window with an owner is a dialog only to the window
            // system; its picture keeps Escape.
            p.surface->SetEscapeToDialog(first.kind == WindowKind::Dialog);
            layout->addWidget(p.surface);
            p.controls = std::make_unique<QtControlSet>(p.surface, p.link, handle);
        }
    }
    p.top->setFont(MakeQFont(Font{first.fontFace.empty() ? "MS Shell Dlg" : first.fontFace,
                                  first.pointSize}));
    if (!p.sub && !p.overlay && first.parent)
        p.ownerHandle = first.parent;
    p.TakeOwner();
    Views()[handle] = this;
}

QtView::~QtView()
{
    Parts& p = *parts_;
    Views().erase(p.link->handle);
    if (p.dialog)
        p.dialog->Detach();
    if (p.frame)
        p.frame->Detach();
    // A child's window goes with its parent's; then there is nothing left.
    if (p.sub && p.top)
        p.sub->Detach();
    // Other windows' views may outlive this one; nothing of ours may stay.
    delete p.top.data();
}

QWidget* QtView::Top() const
{
    return parts_->top.data();
}

QWidget* QtView::Control(std::uint64_t target, int id) const
{
    const Parts& p = *parts_;
    if (target == p.link->handle)
        return p.controls ? p.controls->Widget(id) : nullptr;
    for (std::size_t i = 0; i < p.pageHandles.size(); ++i)
        if (p.pageHandles[i] == target)
            return p.pageControls[i]->Widget(id);
    return nullptr;
}

QWidget* QtView::Surface(std::uint64_t target) const
{
    const Parts& p = *parts_;
    if (!p.top)
        return nullptr;
    if (target == p.link->handle)
        return p.surface;
    for (std::size_t i = 0; i < p.pageHandles.size(); ++i)
        if (p.pageHandles[i] == target)
            return p.pageSurfaces[i];
    return nullptr;
}

std::optional<Cursor> QtView::ShownCursor() const
{
    const Parts& p = *parts_;
    if (!p.top || !p.surface)
        return std::nullopt;
    return p.surface->Shown();
}

QProgressBar* QtView::StatusBar(int pane) const
{
    return parts_->paneBar ? parts_->paneBar->Bar(pane) : nullptr;
}

void QtView::Apply(const WindowSnapshot& s)
{
    Parts& p = *parts_;
    if (!p.top)
        return;
    p.applying = true;
    p.TakeOwner();
    QWidget* top = p.top.data();
    bool reportAnyway = false;
    if (top->windowTitle() != QString::fromStdString(s.title))
        top->setWindowTitle(QString::fromStdString(s.title));
    if (s.icon && !s.icon->IsNull())
        top->setWindowIcon(QIcon(QPixmap::fromImage(s.icon->Native())));

    if (p.surface) {
        p.surface->SetPicture(s.picture);
        p.surface->SetRubberBand(s.rubberBand);
        p.surface->SetCursors(s.cursorZones, s.cursor);
    }
    if (p.controls)
        p.controls->Apply(s.controls);
    if (p.tabs) {
        for (std::size_t i = 0; i < s.pages.size() && i < p.pageControls.size(); ++i)
            p.pageControls[i]->Apply(s.pages[i].controls);
        QSignalBlocker block(p.tabs);
        if (p.tabs->currentIndex() != s.activePage)
            p.tabs->setCurrentIndex(s.activePage);
        p.applyButton->setEnabled(s.applyEnabled);
    }
    if (p.frame) {
        if (!p.menusShown || !SameMenus(s.menuBar, p.menus)) {
            p.frame->menuBar()->clear();
            for (const MenuItem& m : s.menuBar) {
                QMenu* menu = p.frame->menuBar()->addMenu(QString::fromStdString(m.text));
                FillQMenu(*menu, m.submenu);
                QObject::connect(menu, &QMenu::triggered, menu, [&p](QAction* a) {
                    if (!a->data().isValid())
                        return;
                    ViewEvent ev;
                    ev.type = ViewEvent::Menu;
                    ev.id = a->data().toInt();
                    DeliverToOwner(p.link, std::move(ev));
                });
            }
            p.frame->menuBar()->setVisible(!s.menuBar.empty());
            p.menus = s.menuBar;
            p.menusShown = true;
        }
        if (!SameToolLayout(s.toolBar, p.tools)) {
            if (!p.toolBar) {
                p.toolBar = p.frame->addToolBar("Standard");
                p.toolBar->setMovable(false);
                p.toolBar->setIconSize(QSize(16, 15));
            }
            p.toolBar->clear();
            p.toolActions.clear();
            for (std::size_t i = 0; i < s.toolBar.size(); ++i) {
                const ToolButton& b = s.toolBar[i];
                if (b.separator) {
                    p.toolBar->addSeparator();
                    p.toolActions.push_back(nullptr);
                    continue;
                }
                QIcon icon;
                if (b.image && !b.image->IsNull())
                    icon = QIcon(QPixmap::fromImage(b.image->Native()));
                QAction* a = p.toolBar->addAction(icon, QString::fromStdString(b.toolTip));
                a->setToolTip(QString::fromStdString(b.toolTip));
                const int id = b.id;
                QObject::connect(a, &QAction::triggered, a, [&p, a, i, id] {
                    // Qt has just toggled a pressed button; it stays as the
                    // model last said until the model says otherwise (a
                    // handler may well set the same state again).
                    if (i < p.tools.size())
                        ShowToolState(*a, p.tools[i]);
                    ViewEvent ev;
                    ev.type = ViewEvent::Menu;
                    ev.id = id;
                    DeliverToOwner(p.link, std::move(ev));
                });
                p.toolActions.push_back(a);
            }
            p.toolBar->setVisible(!s.toolBar.empty());
        }
        // Pressed and enabled states follow the model on every snapshot,
        // whatever the clicks did to the actions in between.
        for (std::size_t i = 0; i < s.toolBar.size() && i < p.toolActions.size(); ++i)
            if (QAction* a = p.toolActions[i])
                ShowToolState(*a, s.toolBar[i]);
        p.tools = s.toolBar;
        if (s.statusPanes && (!p.paneBar || p.paneBar->Panes() != s.statusPanes)) {
            p.paneBar = new QtPaneBar(p.frame, s.statusPanes);
            p.frame->setStatusBar(p.paneBar);
        }
    }

    // A correction of a place the window has left for a maximised or
    // minimised state is not carried out: the owner learns the state below.
    const bool setAside = !p.sub && !p.overlay && p.Shown() != ShowState::Normal;
    const QSize sizeBefore = top->size();
    if (!p.firstApply && s.geometrySerial != p.geometrySerial && setAside && s.geometryCorrects) {
        p.geometrySerial = s.geometrySerial;
        reportAnyway = true;
    } else if (p.firstApply || s.geometrySerial != p.geometrySerial) {
        Rect client = s.clientRect.IsEmpty() ? s.windowRect : s.clientRect;
        bool placed = false;
        if (setAside && !client.IsEmpty()) {
            // The owner places the window: as the desktop does, it comes back
            // to its normal state first, and goes where it is placed with the
            // frame of that state.
            top->setWindowState(top->windowState() &
                                ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            top->setGeometry(client.left, client.top, client.Width(), client.Height());
            placed = true;
        } else if (p.sub || p.overlay) {
            top->setGeometry(ToQt(s.windowRect));
            placed = true;
        } else if (!top->isVisible() && !client.IsEmpty() &&
                   (client != s.windowRect || p.kind == WindowKind::Dialog || p.kind == WindowKind::Sheet)) {
            // A hidden window goes on the screen with its client area where
            // the owner has it, and the window manager's frame around that.
            // Placed by its frame instead, it would land where the toolkit's
            // idea of the frame puts it, which under X11 comes and goes (none
            // before the first showing, and at times none again after the
            // window manager has handed a closed window back to the root):
            // each opening of a dialog would stand elsewhere. An owner that
            // does not know the frame yet placed the frame: a dialog's client
            // area goes inside the frame it will have, where that is known
            // (any other window is placed by its frame below, as the toolkit
            // does for a window it has not made yet).
            QPoint at(client.left, client.top);
            if (client == s.windowRect) {
                if (const std::optional<QMargins> around = KnownFrame(*top))
                    at += QPoint(around->left(), around->top());
            }
            QSize size(client.Width(), client.Height());
            if (p.kind == WindowKind::Sheet)
                size = top->sizeHint().expandedTo(size);
            top->setGeometry(QRect(at, size));
            placed = true;
        } else if (p.kind == WindowKind::Sheet) {
            top->resize(top->sizeHint().expandedTo(QSize(client.Width(), client.Height())));
        } else if (!client.IsEmpty()) {
            const QRect frame = FrameOnScreen(*top);
            const QRect inner = top->geometry();
            if (top->isVisible() && frame != inner) {
                // Place and size in one request, inside the frame the window
                // has. Asked for the size first, a window manager puts the
                // window somewhere of its own on the way (keeping the larger
                // window on the screen where it stood), and reports that
                // place as if the user had moved it there.
                top->setGeometry(s.windowRect.left + (inner.left() - frame.left()),
                                 s.windowRect.top + (inner.top() - frame.top()), client.Width(), client.Height());
                placed = true;
            } else {
                top->resize(client.Width(), client.Height());
            }
        }
        if (!placed)
            top->move(s.windowRect.left, s.windowRect.top);
        if (!p.sub && !p.overlay && p.kind != WindowKind::Sheet && !client.IsEmpty() && top->isVisible())
        {
            p.Settle(QPoint(s.windowRect.left, s.windowRect.top), QSize(client.Width(), client.Height()));
            p.Asked(sizeBefore, QSize(client.Width(), client.Height()));
        }
        p.geometrySerial = s.geometrySerial;
    }
    if (s.modal != (top->windowModality() == Qt::ApplicationModal) && !top->isVisible())
        top->setWindowModality(s.modal ? Qt::ApplicationModal : Qt::NonModal);
    p.placedWindow = s.windowRect;
    p.placedClient = s.clientRect.IsEmpty() ? s.windowRect : s.clientRect;
    const bool dialogLike = !p.sub && !p.overlay && (p.kind == WindowKind::Dialog || p.kind == WindowKind::Sheet) &&
                            !(s.style & wstyle::NoCaption);
    if (p.firstApply && dialogLike && !s.visible)
        p.AskForFrame();
    if (s.visible) {
        if (p.overlay && !top->isVisible()) {
            top->show();
            top->raise();
        } else if (s.maximized && !p.maximizeApplied && p.sub) {
            top->showMaximized();
            p.maximizeApplied = true;
        } else if (s.maximized && !p.maximizeApplied) {
            // Without a window manager (a bare X server) nothing would resize
            // the window: it takes the screen's free area first. With one,
            // the window goes on the screen where it was placed and then
            // maximised, so that restored it comes back there: the window
            // manager takes it back to where the window stood when it was
            // mapped.
            if (QScreen* screen = top->screen(); screen && !WindowManagerRuns())
                top->setGeometry(screen->availableGeometry());
            top->showMaximized();
            p.maximizeApplied = true;
        } else if (!top->isVisible()) {
            top->show();
            // The owner learns the frame the window manager put around the
            // dialog as soon as the toolkit knows it, also when the dialog
            // stands just where it was placed (and nothing else reports).
            if (dialogLike) {
                p.lastReportedWindow = s.windowRect;
                p.LookForFrame();
                // As the window manager takes the window on, the toolkit
                // can report it for a moment at the screen's corner (under
                // X11 before the frame stands where it was placed): taken as
                // the user's move, the dialog would open there. The owner
                // hears of it once the window system has left it alone.
                p.SettleWhenQuiet();
            }
        }
    } else if (top->isVisible()) {
        top->hide();
    }
    if (s.raiseSerial != p.raiseSerial) {
        p.raiseSerial = s.raiseSerial;
        if (top->isVisible()) {
            if (p.sub && p.subArea)
                p.subArea->setActiveSubWindow(p.sub);
            top->raise();
            if (!p.sub && !p.overlay)
                top->activateWindow();
        }
    }
    if (s.focusSerial != p.focusSerial) {
        p.focusSerial = s.focusSerial;
        if (QWidget* w = p.controls ? p.controls->Widget(s.focusId) : nullptr) {
            w->setFocus(Qt::OtherFocusReason);
        } else if (s.focusId == kNoId && p.surface && !p.overlay) {
            if (p.sub && p.subArea)
                p.subArea->setActiveSubWindow(p.sub);
            p.surface->setFocus(Qt::OtherFocusReason);
        }
    }
    p.firstApply = false;
    p.applying = false;
    // The owner learns where the window really is once it is shown, and
    // the frame the window system gives it. While a placement is under way
    // this is what the toolkit asked for: the window system's own reports
    // end the placement.
    const bool centralMoved = p.frame && p.surface && p.Central() != p.lastCentral;
    if (top->isVisible() &&
        (reportAnyway || centralMoved || p.Placement() != std::make_pair(s.windowRect, s.clientRect)))
        p.Report(false);
}

QRect FrameOnScreen(const QWidget& top)
{
    // Title bar and borders of the thickest window manager decorations, with
    // room to spare.
    constexpr int kThickest = 96;
    const QRect frame = top.frameGeometry();
    const QRect inner = top.geometry();
    const int margins[] = {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom()};
    for (int m : margins)
        if (m < 0 || m > kThickest)
            return inner;
    return frame;
}

// ---- lookups for tests ----

QWidget* QtViewWidget(std::uint64_t handle)
{
    auto it = Views().find(handle);
    return it == Views().end() ? nullptr : it->second->Top();
}

bool IsViewWindow(const QWidget* widget)
{
    for (auto& [h, view] : Views()) {
        if (view->Top() == widget)
            return true;
    }
    return false;
}

QWidget* QtControlWidget(std::uint64_t handle, int id)
{
    for (auto& [h, view] : Views()) {
        if (QWidget* w = view->Control(handle, id))
            return w;
    }
    return nullptr;
}

QWidget* QtSurfaceWidget(std::uint64_t handle)
{
    for (auto& [h, view] : Views()) {
        if (QWidget* w = view->Surface(handle))
            return w;
    }
    return nullptr;
}

std::optional<Cursor> QtShownCursor(std::uint64_t handle)
{
    auto it = Views().find(handle);
    return it == Views().end() ? std::nullopt : it->second->ShownCursor();
}

QProgressBar* QtStatusBarProgress(std::uint64_t frameHandle, int pane)
{
    auto it = Views().find(frameHandle);
    return it == Views().end() ? nullptr : it->second->StatusBar(pane);
}

} // namespace plat
