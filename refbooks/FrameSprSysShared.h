#pragma once

#include "refbooks/FrameSprSys.h"

#include <QHash>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

// "Общие": the name of a group, or a system's own row: name, whether it is
// used, colour group and colour, the default profile materials and filling,
// and the glazing-bar settings. Changes wait for "Применить"; "Отменить" reads
// the row again. Values of rows hidden for the system's kind are written back
// as they were read.
class TFrameSprSysShared : public TFrameSprSys
{
    Q_OBJECT

public:
    explicit TFrameSprSysShared(TFrmData &data, QWidget *parent = nullptr);

    QTreeWidget *VGrid;
    QAction *AApply;
    QAction *ACancel;
    bool Modified = false;

    void LoadData(int &paneHeight) override;
    // Unsaved changes: "Сохранить изменения?" Yes applies, No reads the row
    // again, Cancel stays.
    bool CanLeave() override;

    // True when stored.
    bool AApplyExecute();
    void ACancelExecute();

    // The row's editor of a column ("NAME", "IS_HIDE", "ID_RAMA1", ...) and
    // its caption row.
    QWidget *Editor(const QString &column) const { return m_editors.value(column); }
    QTreeWidgetItem *Row(const QString &column) const { return m_rows.value(column); }
    // The value Apply would write.
    QVariant Value(const QString &column) const { return m_values.value(column); }

private:
    void addRow(QTreeWidgetItem *category, const QString &column, const QString &caption, QWidget *editor);
    QComboBox *combo(QTreeWidgetItem *category, const QString &column, const QString &caption);
    void fillColors();
    void changed(const QString &column, const QVariant &value);
    // Reads "with lock" each row of another book that a value chosen since
    // the system was stored names; TBookConflict (gone) when one is gone.
    void holdChosenRows();
    void clearModified();
    void showRow(const QString &column, bool visible);

    QHash<QString, QWidget *> m_editors;
    QHash<QString, QTreeWidgetItem *> m_rows;
    QVariantMap m_values;
    bool m_loading = false;
};
