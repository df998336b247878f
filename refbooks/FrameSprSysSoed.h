#pragma once

#include "core/forms/FrmRefEdit.h"
#include "refbooks/FrameSprSys.h"

// "Соединения": the joint settings of a system by joint kind, the profiles
// that meet there and the materials a joint adds. Settings are numbered
// across all systems.
class TFrameSprSysSoed : public TFrameSprSysSettings
{
    Q_OBJECT

public:
    explicit TFrameSprSysSoed(TFrmData &data, QWidget *parent = nullptr);

    // The joint kinds 10 "Окончание" to 18 "Крест справа".
    static ComboItems JointKinds();
    // The kinds a system of that kind offers.
    static ComboItems JointKinds(int sysVid);
    // The special colours a line of a joint of that kind offers on change.
    static QList<int> SpecialColors(int tip);
};

// "Соединение": its kind (required) and limits; the element-count limits
// only for a glazing-bar system.
class TFrmESprSoed : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSoed(int sysVid, Dataset &row, QWidget *parent = nullptr);
};

// "Стыкуемый элемент": article 1 or 2 is fixed for ends, glazing-bar joints
// and mullion divisions.
class TFrmESprSoedCnt : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSoedCnt(TFrmData &data, int idSys, int tip, Dataset &row, QWidget *parent = nullptr);
};

// "Спецификация" of a joint.
class TFrmESprSoedSpec : public TFrmRefEdit
{
    Q_OBJECT

public:
    TFrmESprSoedSpec(TFrmData &data, const QList<int> &specialColors, Dataset &row, QWidget *parent = nullptr);
};
