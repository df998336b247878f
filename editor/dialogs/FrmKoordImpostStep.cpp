/*
 * Collects the position, material and colour of one or more imposts and turns them into lines.
 * SetInput loads the contour's data and the free functions do the arithmetic, while the window
 * keeps three pieces of shared state: m_extent, the area that straight and repeated imposts span,
 * and m_points with m_angle, the last good state of the inclined line. Edits on the inclined page
 * update points and angle from each other, and edits on the page of several imposts only refresh
 * the warnings. accept() builds the lines of the open page, checks them with ImpostRefusal and
 * closes the dialog if nothing is refused. SetInput has to run before the dialog is shown, because
 * the handlers read m_input and m_extent.
 */
#include "editor/dialogs/FrmKoordImpostStep.h"

#include "core/Messages.h"
#include "core/MsgBox.h"
#include "editor/dialogs/DlgNumber.h"
#include "model/Geometry.h"
#include "model/SprLookups.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The placements that use the step; PlaceEvenly derives its own spacing from the count.
bool IsStepType(int placement)
{
    return placement == PlaceFromLow || placement == PlaceFromHigh || placement == PlaceFromMiddle;
}

// An exact remainder test on doubles, so callers round the length to a whole number first; the
// step comes from an integer box. A zero step is a multiple of nothing, while a length of 0 counts
// as a multiple of any other step.
bool IsMultiple(double v, double step)
{
    return step != 0 && std::fmod(v, step) == 0;
}

// Positions along the axis of the several-imposts page.
QList<double> Positions(const TImpostSeveral &p, double a, double b)
{
    // low and span describe the stretch between the two margins, and c is its middle. With a = 0,
    // b = 1000 and margins of 100 and 200, low is 100, span is 700 and c is 450.
    QList<double> out;
    const double low = a + p.left;
    const double span = b - p.right - low;
    const double c = low + span / 2;
    const double s = p.step;
    int n = p.count;
    // A count of 0 asks for the number to be worked out from the step, which needs a step and a
    // placement that uses it; otherwise the result is empty.
    if (n == 0) {
        // As many as fit: none on the far end of the span.
        if (s == 0 || p.placement == PlaceEvenly)
            return out;
        n = int(std::nearbyint(span / s));
        if (p.placement == PlaceFromMiddle) {
            if (n % 2 != 0) {
                if (IsMultiple(std::nearbyint(span / 2), s))
                    n -= 2;
            } else if (IsMultiple(std::nearbyint(span / 2 + s / 2), s)) {
                n -= 2;
            }
        } else if (IsMultiple(std::nearbyint(span), s)) {
            // When the step divides the span exactly, the last impost would land on the far
            // margin, so it is dropped: a span of 900 with step 300 gives 3, then 2, at 300 and
            // 600.
            n -= 1;
        }
    }
    // Also ends the case of a zero span, where the count just worked out drops to -1.
    if (n <= 0)
        return out;
    if (p.placement == PlaceEvenly) {
        // n imposts make n + 1 equal gaps, so neither margin gets one: 3 in a span of 1000 from 0
        // stand at 250, 500 and 750.
        for (int k = 1; k <= n; ++k)
            out.append(low + k * span / (n + 1));
        return out;
    }
    // A fixed count without a step would put the imposts on top of each other, so there are none.
    if (s == 0)
        return out;
    switch (p.placement) {
    case PlaceFromLow:
        // The first impost stands one step in from the margin, not on it; the next case mirrors
        // this from the far margin, so its positions come out in descending order.
        for (int k = 1; k <= n; ++k)
            out.append(low + k * s);
        break;
    case PlaceFromHigh:
        for (int k = 1; k <= n; ++k)
            out.append(b - p.right - k * s);
        break;
    default:
        // An odd count puts one impost on the centre, then the upper half outwards, then the lower
        // half. With n = 3, c = 500 and s = 200 the order is 500, 700, 300, so the list is not
        // sorted.
        if (n % 2 != 0) {
            const int h = (n - 1) / 2;
            for (int k = 1; k <= n; ++k)
                out.append(k == 1 ? c : k <= h + 1 ? c + (k - 1) * s : c - (k - 1 - h) * s);
        } else {
            // An even count leaves the centre free and starts half a step to each side. With n =
            // 4, c = 500 and s = 200 the order is 600, 800, 400, 200.
            const int h = n / 2;
            for (int k = 1; k <= n; ++k)
                out.append(k <= h ? c - s / 2 + k * s : c + s / 2 - (k - h) * s);
        }
        break;
    }
    return out;
}

// Up to ten significant digits without trailing zeros, so 1250.5 stays "1250.5". BuildLines reads
// this text back, so its precision is also that of the resulting line.
QString PointText(double v)
{
    return QString::number(v, 'g', 10);
}

// The id is what checkedId() returns later. The placement and pivot buttons use their constants as
// ids, so the checked id can be passed on without a translation table.
QRadioButton *Radio(QButtonGroup *group, int id, const QString &text, QWidget *parent)
{
    auto *r = new QRadioButton(text, parent);
    group->addButton(r, id);
    return r;
}

} // namespace

// Materials in the order of the system's profiles, each id once, with profiles that have no
// material left out.
QList<QPair<int, QString>> SysProfilMats(const TQXSpr_Sys &sys)
{
    QList<QPair<int, QString>> out;
    QList<int> seen;
    for (const TQXSpr_Pr_Sys_Profils &p : sys.profils) {
        if (p.mat.id_mat == 0 || seen.contains(p.mat.id_mat))
            continue;
        seen.append(p.mat.id_mat);
        // The two-argument form of arg() fills both places in one pass, so a percent sign with a
        // digit inside the article is not taken for a place marker.
        out.append({p.mat.id_mat, QStringLiteral("(%1) %2").arg(p.mat.art, p.mat.name)});
    }
    return out;
}

// Colours a material may take in this system, gathered over its profiles. A profile with its own
// colour adds just that one; a profile with colour 0 adds the colours the material has prices for.
// The first name found for an id is kept.
QList<QPair<int, QString>> SysProfilColors(const TQXSpr_Sys &sys, int id_mat)
{
    QList<QPair<int, QString>> out;
    const auto add = [&out](int id, const QString &name) {
        for (const auto &c : out)
            if (c.first == id)
                return;
        out.append({id, name});
    };
    for (const TQXSpr_Pr_Sys_Profils &p : sys.profils) {
        if (p.mat.id_mat != id_mat)
            continue;
        if (p.id_color == 0) {
            // The looked-up material supplies the prices; if the lookup gives one with id 0, the
            // copy held in the profile is used instead.
            const TQXSpr_Mat mat = GetSprMatById(id_mat);
            for (const TQXSpr_Mat_Zena &price : (mat.id_mat ? mat.prices : p.mat.prices))
                if (price.color->id_color != 0)
                    add(price.color->id_color, price.color->name);
        } else {
            const TQXSpr_Color c = GetSprColorById(p.id_color);
            add(p.id_color, c.name);
        }
    }
    return out;
}

// TImpostLine is filled as x1, x2, y1, y2, not point by point. A vertical impost at 500 in an area
// 1000 wide and 1400 high is {500, 500, 0, 1400}.
TImpostLine StraightImpost(bool vertical, double coord, const TImpostExtent &e)
{
    if (vertical)
        return {coord, coord, e.y_min, e.y_max};
    return {e.x_min, e.x_max, coord, coord};
}

// Vertical imposts are spread along x and horizontal ones along y. The same extent gives both the
// positions and the line ends, so choosing the light opening also shortens the lines.
QList<TImpostLine> SeveralImposts(const TImpostSeveral &page, const TImpostExtent &e)
{
    QList<TImpostLine> lines;
    const double a = page.is_vert ? e.x_min : e.y_min;
    const double b = page.is_vert ? e.x_max : e.y_max;
    for (double p : Positions(page, a, b))
        lines.append(StraightImpost(page.is_vert, p, e));
    return lines;
}

// Checks that count steps go into the stretch between the margins: with 1000 free, 3 steps of 300
// pass and 4 do not. Even placement and a count of 0 pass without a check, since there the spacing
// or the number is derived from the span.
bool SeveralImpostsFit(const TImpostSeveral &page, const TImpostExtent &e)
{
    if (!IsStepType(page.placement) || page.count == 0)
        return true;
    const double a = page.is_vert ? e.x_min : e.y_min;
    const double b = page.is_vert ? e.x_max : e.y_max;
    return page.count * page.step <= b - page.right - (a + page.left);
}

// Measured against the horizontal, given as the line from (0, 0) to (1, 0).
double ImpostAngle(double x1, double y1, double x2, double y2)
{
    return LinesAngle(x1, y1, x2, y2, 0, 0, 1, 0);
}

// Turns the line by delta, a change of angle and not a target angle, keeping the pivot in place.
// Only the vector from the pivot goes through the float type of TCadPoint; the pivot itself is
// added back in double.
void RotateImpost(int pivot, double delta, double &x1, double &y1, double &x2, double &y2)
{
    const auto turn = [delta](double vx, double vy) {
        TCadPoint v{float(vx), float(vy), 0};
        RotatePointDeg(v, delta, v);
        return v;
    };
    if (pivot == PivotFirst) {
        const TCadPoint v = turn(x2 - x1, y2 - y1);
        x2 = x1 + v.x;
        y2 = y1 + v.y;
    } else if (pivot == PivotSecond) {
        const TCadPoint v = turn(x1 - x2, y1 - y2);
        x1 = x2 + v.x;
        y1 = y2 + v.y;
    } else {
        // Half the line is turned and then added to and subtracted from the midpoint, so the
        // midpoint stays put. For (0, 0) to (1000, 0) the half vector is 500 long, and after a
        // quarter turn both ends lie 500 from (500, 0). A pivot id that is neither of the two ends
        // also comes here.
        const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
        const TCadPoint v = turn(x2 - mx, y2 - my);
        x1 = mx - v.x;
        y1 = my - v.y;
        x2 = mx + v.x;
        y2 = my + v.y;
    }
}

// Returns the message for the first problem found, or an empty string when the input is accepted.
// The material comes before the colour because the colour list depends on it, and the spacing
// checks apply to page 2 alone.
QString ImpostRefusal(int id_mat, int id_color, int page, bool page_warning, const TImpostSeveral &several)
{
    if (id_mat == 0)
        return msg(MsgId::ChooseMaterial);
    if (id_color == 0)
        return msg(MsgId::ChooseColor);
    if (page == 2 && page_warning)
        return msg(MsgId::ImpostFixRedFields);
    // Reached with a nonzero step, because a count of 0 without a step already raises page_warning
    // above.
    if (page == 2 && several.count == 0 && several.placement == PlaceEvenly)
        return msg(MsgId::ImpostInfiniteEvenly);
    return {};
}

TFrmKoordImpostStep::TFrmKoordImpostStep(QWidget *parent) : TMyForm(parent)
{
    setObjectName(QStringLiteral("FrmKoordImpostStep"));
    setWindowTitle(QStringLiteral("Вставка импостов"));

    QLayout *top = materialRow();

    // Pages must exist before the add functions run, as they use it as parent. The order of the
    // three calls fixes the page indices 0, 1 and 2 that BuildLines and ImpostRefusal test.
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("cxPageControl1"));
    addStraightPage();
    addInclinedPage();
    addSeveralPage();

    BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnOk->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(BitBtnOk);
    bottom->addWidget(BitBtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Pages, 1);
    layout->addLayout(bottom);

    // Comes last because it connects widgets from every page, and so that the starting values set
    // above do not trigger the handlers.
    connectInputs();
    resize(560, 380);
}

// The impost's material and colour, with the button back to the defaults.
QLayout *TFrmKoordImpostStep::materialRow()
{
    CmbMat = new QComboBox(this);
    CmbMat->setObjectName(QStringLiteral("CmbMat"));
    CmbColor = new QComboBox(this);
    CmbColor->setObjectName(QStringLiteral("CmbColor"));
    Button1 = new QPushButton(QStringLiteral("По умолчанию"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Label1 = new QLabel(QStringLiteral("Материал"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto *top = new QGridLayout;
    top->addWidget(Label1, 0, 0);
    top->addWidget(CmbMat, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Цвет"), this), 1, 0);
    top->addWidget(CmbColor, 1, 1);
    top->addWidget(Button1, 0, 2, 2, 1);
    top->setColumnStretch(1, 1);
    // The layout has no parent yet; the constructor's addLayout() takes ownership of it.
    return top;
}

// One straight impost.
void TFrmKoordImpostStep::addStraightPage()
{
    auto *page0 = new QWidget(Pages);
    auto *vertBox = new QGroupBox(QStringLiteral("Ориентация вставки импоста"), page0);
    // Ids 0 and 1 stand for horizontal and vertical; OrientationChanged and BuildLines compare
    // with 1.
    cxRadioGroupVert = new QButtonGroup(this);
    auto *vertLayout = new QHBoxLayout(vertBox);
    vertLayout->addWidget(Radio(cxRadioGroupVert, 0, QStringLiteral("Горизонтальная"), vertBox));
    vertLayout->addWidget(Radio(cxRadioGroupVert, 1, QStringLiteral("Вертикальная"), vertBox));
    cxCalcDefaultEdit = new QDoubleSpinBox(page0);
    cxCalcDefaultEdit->setObjectName(QStringLiteral("cxCalcDefaultEdit"));
    // A QDoubleSpinBox starts with a range up to 99.99 and clamps what it is given, so the range
    // has to be widened before a coordinate is set. One decimal also means that a midpoint such as
    // 617.25 is rounded.
    cxCalcDefaultEdit->setRange(-1e6, 1e6);
    cxCalcDefaultEdit->setDecimals(1);
    auto *p0 = new QVBoxLayout(page0);
    p0->addWidget(vertBox);
    p0->addWidget(new QLabel(QStringLiteral("Координата вставки импоста"), page0));
    p0->addWidget(cxCalcDefaultEdit);
    p0->addStretch();
    Pages->addTab(page0, QStringLiteral("Прямой импост"));
}

// An inclined impost.
void TFrmKoordImpostStep::addInclinedPage()
{
    auto *page1 = new QWidget(Pages);
    const auto edit = [page1](const char *name) {
        auto *e = new QLineEdit(page1);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    cxCalcX1 = edit("cxCalcX1");
    cxCalcY1 = edit("cxCalcY1");
    cxCalcX2 = edit("cxCalcX2");
    cxCalcY2 = edit("cxCalcY2");
    cxSpinEditALP = new QDoubleSpinBox(page1);
    cxSpinEditALP->setObjectName(QStringLiteral("cxSpinEditALP"));
    cxSpinEditALP->setRange(-180, 180);
    // The box shows two decimals, while m_angle may hold more after the points are edited;
    // AngleChanged works from m_angle for that reason.
    cxSpinEditALP->setDecimals(2);
    auto *alpBox = new QGroupBox(QStringLiteral("Выбор точки расчёта угла"), page1);
    cxRadioGroupALP = new QButtonGroup(this);
    auto *alpLayout = new QHBoxLayout(alpBox);
    alpLayout->addWidget(Radio(cxRadioGroupALP, PivotFirst, QStringLiteral("Первая точка"), alpBox));
    alpLayout->addWidget(Radio(cxRadioGroupALP, PivotMiddle, QStringLiteral("Середина"), alpBox));
    alpLayout->addWidget(Radio(cxRadioGroupALP, PivotSecond, QStringLiteral("Вторая точка"), alpBox));
    cxRadioGroupALP->button(PivotMiddle)->setChecked(true);
    auto *p1 = new QGridLayout(page1);
    p1->addWidget(new QLabel(QStringLiteral("Точка 1"), page1), 0, 0);
    p1->addWidget(new QLabel(QStringLiteral("X"), page1), 0, 1);
    p1->addWidget(cxCalcX1, 0, 2);
    p1->addWidget(new QLabel(QStringLiteral("Y"), page1), 0, 3);
    p1->addWidget(cxCalcY1, 0, 4);
    p1->addWidget(new QLabel(QStringLiteral("Точка 2"), page1), 1, 0);
    p1->addWidget(new QLabel(QStringLiteral("X"), page1), 1, 1);
    p1->addWidget(cxCalcX2, 1, 2);
    p1->addWidget(new QLabel(QStringLiteral("Y"), page1), 1, 3);
    p1->addWidget(cxCalcY2, 1, 4);
    p1->addWidget(new QLabel(QStringLiteral("Угол наклона к горизонтали"), page1), 2, 0, 1, 3);
    p1->addWidget(cxSpinEditALP, 2, 3, 1, 2);
    p1->addWidget(alpBox, 3, 0, 1, 5);
    p1->setRowStretch(4, 1);
    Pages->addTab(page1, QStringLiteral("Наклонный импост"));
}

// Several imposts.
void TFrmKoordImpostStep::addSeveralPage()
{
    auto *page2 = new QWidget(Pages);
    Label9 = new QLabel(QStringLiteral("Слева"), page2);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label10 = new QLabel(QStringLiteral("Справа"), page2);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label11 = new QLabel(QStringLiteral("Количество"), page2);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label12 = new QLabel(QStringLiteral("Шаг"), page2);
    Label12->setObjectName(QStringLiteral("Label12"));
    cxCalcLeft = new QDoubleSpinBox(page2);
    cxCalcLeft->setObjectName(QStringLiteral("cxCalcLeft"));
    cxCalcRigth = new QDoubleSpinBox(page2);
    cxCalcRigth->setObjectName(QStringLiteral("cxCalcRigth"));
    for (QDoubleSpinBox *b : {cxCalcLeft, cxCalcRigth}) {
        b->setRange(0, 1e5);
        b->setDecimals(1);
    }
    SpinEditCNT = new QSpinBox(page2);
    SpinEditCNT->setObjectName(QStringLiteral("SpinEditCNT"));
    // 0 is a valid entry: Positions then works out the number from the step.
    SpinEditCNT->setRange(0, 100);
    SpinEditCNT->setValue(1);
    SpinEditStep = new QSpinBox(page2);
    SpinEditStep->setObjectName(QStringLiteral("SpinEditStep"));
    SpinEditStep->setRange(0, 10000);
    SpinEditStep->setSingleStep(10);
    auto *gabBox = new QGroupBox(QStringLiteral("Габариты контура для вставки "), page2);
    RadioGroupGab = new QButtonGroup(this);
    auto *gabLayout = new QVBoxLayout(gabBox);
    gabLayout->addWidget(Radio(RadioGroupGab, 0, QStringLiteral("Геометрически"), gabBox));
    gabLayout->addWidget(Radio(RadioGroupGab, 1, QStringLiteral("По световому проему"), gabBox));
    RadioGroupGab->button(0)->setChecked(true);
    auto *typeBox = new QGroupBox(QStringLiteral("Тип установки"), page2);
    RadioGroupType = new QButtonGroup(this);
    auto *typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(Radio(RadioGroupType, PlaceEvenly, QStringLiteral("Равномерно"), typeBox));
    typeLayout->addWidget(Radio(RadioGroupType, PlaceFromLow, QStringLiteral("С шагом от левого края"), typeBox));
    typeLayout->addWidget(Radio(RadioGroupType, PlaceFromHigh, QStringLiteral("С шагом от правого края"), typeBox));
    typeLayout->addWidget(Radio(RadioGroupType, PlaceFromMiddle, QStringLiteral("С шагом от середины"), typeBox));
    RadioGroupType->button(PlaceEvenly)->setChecked(true);
    auto *p2 = new QGridLayout(page2);
    p2->addWidget(Label9, 0, 0);
    p2->addWidget(cxCalcLeft, 0, 1);
    p2->addWidget(Label10, 1, 0);
    p2->addWidget(cxCalcRigth, 1, 1);
    p2->addWidget(Label11, 2, 0);
    p2->addWidget(SpinEditCNT, 2, 1);
    p2->addWidget(Label12, 3, 0);
    p2->addWidget(SpinEditStep, 3, 1);
    p2->addWidget(gabBox, 0, 2, 2, 1);
    p2->addWidget(typeBox, 2, 2, 3, 1);
    p2->setRowStretch(5, 1);
    Pages->addTab(page2, QStringLiteral("Несколько импостов"));
}

void TFrmKoordImpostStep::connectInputs()
{
    connect(BitBtnOk, &QPushButton::clicked, this, &TFrmKoordImpostStep::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Another material can have other colours, so the colour list is rebuilt on each change.
    connect(CmbMat, &QComboBox::currentIndexChanged, this, [this] {
        FillColors();
        MarkMaterial();
    });
    // The material goes first: setting it refills the colour list through the handler above, and
    // only then can the default colour be found in it. A default missing from its list leaves that
    // box as it is.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (const int i = CmbMat->findData(m_input.sys.imp.id_mat); i >= 0)
            CmbMat->setCurrentIndex(i);
        if (const int i = CmbColor->findData(m_input.color.id_color); i >= 0)
            CmbColor->setCurrentIndex(i);
    });
    // idClicked reports clicks only, not setChecked(), so SetInput has to call OrientationChanged
    // itself.
    connect(cxRadioGroupVert, &QButtonGroup::idClicked, this, [this] { OrientationChanged(); });
    // textEdited is not raised by setText(), so PointsChanged and AngleChanged can rewrite these
    // boxes without calling each other in a loop.
    for (QLineEdit *e : {cxCalcX1, cxCalcY1, cxCalcX2, cxCalcY2})
        connect(e, &QLineEdit::textEdited, this, [this, e] { PointsChanged(e); });
    // valueChanged is also raised by setValue(), so the focus test limits the rotation to changes
    // made in the box itself.
    connect(cxSpinEditALP, &QDoubleSpinBox::valueChanged, this, [this](double a) {
        if (cxSpinEditALP->hasFocus())
            AngleChanged(a);
    });
    // m_extent also serves the straight page, so this choice changes the ends of a single impost
    // too. The coordinate already entered there is left alone.
    connect(RadioGroupGab, &QButtonGroup::idClicked, this, [this](int id) {
        m_extent = id == 1 ? TImpostExtent{m_input.light_x_min, m_input.light_x_max, m_input.light_y_min,
                                           m_input.light_y_max}
                           : TImpostExtent{m_input.x_min, m_input.x_max, m_input.y_min, m_input.y_max};
        ShowWarnings();
    });
    for (QSpinBox *s : {SpinEditCNT, SpinEditStep})
        connect(s, &QSpinBox::valueChanged, this, [this] { ShowWarnings(); });
    for (QDoubleSpinBox *s : {cxCalcLeft, cxCalcRigth})
        connect(s, &QDoubleSpinBox::valueChanged, this, [this] { ShowWarnings(); });
    connect(RadioGroupType, &QButtonGroup::idClicked, this, [this] { ShowWarnings(); });
}

void TFrmKoordImpostStep::SetInput(const TImpostDlgInput &input)
{
    // Set first, because FillColors, MarkMaterial, Several and OrientationChanged below read
    // m_input or m_extent.
    m_input = input;
    m_extent = {input.x_min, input.x_max, input.y_min, input.y_max};
    {
        // Keeps the clearing and filling from running the colour refill on a half-built list;
        // FillColors is called once afterwards instead.
        const QSignalBlocker block(CmbMat);
        CmbMat->clear();
        for (const auto &[id, text] : SysProfilMats(input.sys))
            CmbMat->addItem(text, id);
        const int i = CmbMat->findData(input.id_mat);
        CmbMat->setCurrentIndex(i >= 0 ? i : (CmbMat->count() ? 0 : -1));
    }
    FillColors();
    // Overrides the colour FillColors picked, provided the requested one is in the list.
    if (const int i = CmbColor->findData(input.id_color); i >= 0)
        CmbColor->setCurrentIndex(i);
    MarkMaterial();
    cxCalcX1->setText(input.x1);
    cxCalcX2->setText(input.x2);
    cxCalcY1->setText(input.y1);
    cxCalcY2->setText(input.y2);
    // m_points is ordered x1, y1, x2, y2, unlike the x1, x2, y1, y2 of TImpostLine.
    QLineEdit *const points[4] = {cxCalcX1, cxCalcY1, cxCalcX2, cxCalcY2};
    for (int i = 0; i < 4; ++i)
        ReadDlgNumber(points[i]->text(), m_points[i]);
    // Horizontal imposts are spread along y, so the margins and step directions are named bottom
    // and top instead of left and right.
    if (!input.is_vert) {
        Label9->setText(QStringLiteral("Снизу"));
        Label10->setText(QStringLiteral("Сверху"));
        RadioGroupType->button(PlaceFromLow)->setText(QStringLiteral("С шагом снизу"));
        RadioGroupType->button(PlaceFromHigh)->setText(QStringLiteral("С шагом сверху"));
    }
    Pages->setCurrentIndex(0);
    cxRadioGroupVert->button(input.is_vert ? 1 : 0)->setChecked(true);
    OrientationChanged();
    // The angle from which the first turn is measured; it has to match what the box shows.
    m_angle = input.is_vert ? 90 : 0;
    const QSignalBlocker block(cxSpinEditALP);
    cxSpinEditALP->setValue(m_angle);
    ShowWarnings();
}

void TFrmKoordImpostStep::FormShow()
{
    TMyForm::FormShow();
    cxCalcDefaultEdit->setFocus();
}

// Rebuilds the list for the current material. The chosen colour is read before clear() and kept if
// the new material has it too; otherwise the first colour is taken, or none when the list is
// empty.
void TFrmKoordImpostStep::FillColors()
{
    const QVariant keep = CmbColor->currentData();
    CmbColor->clear();
    if (CmbMat->currentIndex() < 0)
        return;
    for (const auto &[id, name] : SysProfilColors(m_input.sys, CmbMat->currentData().toInt()))
        CmbColor->addItem(name, id);
    const int i = CmbColor->findData(keep);
    CmbColor->setCurrentIndex(i >= 0 ? i : (CmbColor->count() ? 0 : -1));
}

void TFrmKoordImpostStep::MarkMaterial()
{
    // Another material than the system's impost material is allowed; the
    // label only points it out.
    const bool other = CmbMat->currentIndex() >= 0 && CmbMat->currentData().toInt() != m_input.sys.imp.id_mat;
    // The empty style sheet removes the red again once the system's own material is back.
    Label1->setStyleSheet(other ? QStringLiteral("color: red") : QString());
}

// The orientation comes from the input, not from the buttons of the straight page, which affect
// that page alone.
TImpostSeveral TFrmKoordImpostStep::Several() const
{
    TImpostSeveral p;
    p.is_vert = m_input.is_vert;
    p.left = cxCalcLeft->value();
    p.right = cxCalcRigth->value();
    p.count = SpinEditCNT->value();
    p.step = SpinEditStep->value();
    p.placement = RadioGroupType->checkedId();
    return p;
}

// Works out the same conditions as ShowWarnings and has to stay in step with it, or OK would
// refuse input that shows no red label. A step is required by the step placements and also
// whenever the count is 0.
bool TFrmKoordImpostStep::PageWarning() const
{
    const TImpostSeveral p = Several();
    const bool no_step = p.step == 0 && (IsStepType(p.placement) || p.count == 0);
    return no_step || !SeveralImpostsFit(p, m_extent);
}

void TFrmKoordImpostStep::ShowWarnings()
{
    const TImpostSeveral p = Several();
    // Disabling a button does not uncheck it, so even placement can still be selected with a count
    // of 0; ImpostRefusal catches that case.
    RadioGroupType->button(PlaceEvenly)->setEnabled(p.count != 0);
    SpinEditStep->setEnabled(IsStepType(p.placement));
    const bool no_step = p.step == 0 && (IsStepType(p.placement) || p.count == 0);
    const bool fits = SeveralImpostsFit(p, m_extent);
    const QString red = QStringLiteral("color: red");
    // With 1000 free, a count of 4 and a step of 300 mark both labels, since either one could be
    // changed. A step of 0 with a step placement marks the step label only.
    Label11->setStyleSheet(fits ? QString() : red);
    Label12->setStyleSheet(no_step || !fits ? red : QString());
}

// Puts the single impost in the middle of the extent along the chosen axis, replacing whatever
// coordinate was entered.
void TFrmKoordImpostStep::OrientationChanged()
{
    const bool vert = cxRadioGroupVert->checkedId() == 1;
    cxCalcDefaultEdit->setValue(vert ? (m_extent.x_min + m_extent.x_max) / 2
                                     : (m_extent.y_min + m_extent.y_max) / 2);
}

void TFrmKoordImpostStep::PointsChanged(QLineEdit *edit)
{
    QLineEdit *const points[4] = {cxCalcX1, cxCalcY1, cxCalcX2, cxCalcY2};
    const bool is_x = edit == cxCalcX1 || edit == cxCalcX2;
    // Two zero y values in vertical mode are taken as not yet entered, so editing an x stretches
    // the line over the contour's full height. The next block does the same with x for horizontal
    // imposts. Both use the contour's own bounds, whichever extent is selected.
    if (is_x && m_input.is_vert && m_points[1] == 0 && m_points[3] == 0) {
        m_points[1] = m_input.y_min;
        m_points[3] = m_input.y_max;
        cxCalcY1->setText(PointText(m_points[1]));
        cxCalcY2->setText(PointText(m_points[3]));
    }
    if (!is_x && !m_input.is_vert && m_points[0] == 0 && m_points[2] == 0) {
        m_points[0] = m_input.x_min;
        m_points[2] = m_input.x_max;
        cxCalcX1->setText(PointText(m_points[0]));
        cxCalcX2->setText(PointText(m_points[2]));
    }
    for (int i = 0; i < 4; ++i)
        if (points[i] == edit) {
            // Text that cannot be read, such as a half-typed number, leaves the last good
            // coordinate in place.
            double v = 0;
            if (ReadDlgNumber(edit->text(), v))
                m_points[i] = v;
        }
    m_angle = ImpostAngle(m_points[0], m_points[1], m_points[2], m_points[3]);
    // Blocked so that showing the new angle does not turn the line again.
    const QSignalBlocker block(cxSpinEditALP);
    cxSpinEditALP->setValue(m_angle);
}

// Turns the line by the difference from m_angle, not from the rounded value on display. If m_angle
// is 33.694 and the box goes from 33.69 to 34.69, the turn is 0.996 and the line ends at 34.69.
void TFrmKoordImpostStep::AngleChanged(double angle)
{
    RotateImpost(cxRadioGroupALP->checkedId(), angle - m_angle, m_points[0], m_points[1], m_points[2],
                 m_points[3]);
    m_angle = angle;
    cxCalcX1->setText(PointText(m_points[0]));
    cxCalcY1->setText(PointText(m_points[1]));
    cxCalcX2->setText(PointText(m_points[2]));
    cxCalcY2->setText(PointText(m_points[3]));
}

QList<TImpostLine> TFrmKoordImpostStep::BuildLines() const
{
    switch (Pages->currentIndex()) {
    case 0:
        return {StraightImpost(cxRadioGroupVert->checkedId() == 1, cxCalcDefaultEdit->value(), m_extent)};
    case 1: {
        double v[4];
        QLineEdit *const points[4] = {cxCalcX1, cxCalcY1, cxCalcX2, cxCalcY2};
        // The text in the boxes is what counts; a box that cannot be read falls back to its last
        // good coordinate.
        for (int i = 0; i < 4; ++i)
            if (!ReadDlgNumber(points[i]->text(), v[i]))
                v[i] = m_points[i];
        // Reordered from x1, y1, x2, y2 into the x1, x2, y1, y2 of TImpostLine.
        return {TImpostLine{v[0], v[2], v[1], v[3]}};
    }
    default:
        return SeveralImposts(Several(), m_extent);
    }
}

// m_result is filled before the checks, so its contents count only after the dialog has closed
// with OK. An empty material or colour box becomes id 0, which ImpostRefusal turns down, and a
// refusal leaves the dialog open with its input kept.
void TFrmKoordImpostStep::accept()
{
    m_result.lines = BuildLines();
    m_result.id_mat = CmbMat->currentIndex() >= 0 ? CmbMat->currentData().toInt() : 0;
    m_result.id_color = CmbColor->currentIndex() >= 0 ? CmbColor->currentData().toInt() : 0;
    const QString refusal =
        ImpostRefusal(m_result.id_mat, m_result.id_color, Pages->currentIndex(), PageWarning(), Several());
    if (!refusal.isEmpty()) {
        ShowMessage(refusal);
        return;
    }
    TMyForm::accept();
}
