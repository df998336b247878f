#pragma once

#include "core/Messages.h"
#include "refbooks/FrameSprSys.h"
#include "refbooks/FrmSprMat.h"
#include "refbooks/FrmSprSys3.h"
#include "tests/refbooks/RefBookFixture.h"

#include <QAction>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

// A fresh database with the fixture systems for each test ("Система 60",
// system 1, and "Раскладка 18", glazing-bar system 2, in group 1 "ПВХ
// системы"), a user with every right, and the profile-system window open on
// it.
class SprSysTest : public RefBookTest
{
protected:
    void SetUp() override
    {
        delete s_db;
        s_db = new TempDatabase(basaScript(), {QStringLiteral("refdata.sql"), QStringLiteral("window.sql")});
        RefBookTest::SetUp();
        m_data.Rights.fill(true);
    }
    void TearDown() override
    {
        m_window.reset();
        RefBookTest::TearDown();
        delete s_db;
        s_db = nullptr;
    }

    TFrmSprSys3 &open()
    {
        m_window = std::make_unique<TFrmSprSys3>(m_data, m_materials);
        m_window->show();
        return *m_window;
    }
    // The first node of the tree with that text.
    QTreeWidgetItem *node(const QString &text) const
    {
        for (QTreeWidgetItemIterator it(m_window->TVSys); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    template <typename Frame>
    Frame &tab(TFrmSprSys3::Tab t)
    {
        m_window->ShowTab(t);
        auto *frame = dynamic_cast<Frame *>(m_window->CurFrame);
        if (!frame)
            throw std::runtime_error("tab not shown");
        return *frame;
    }
    int count(const QString &sql) { return scalar(sql).toInt(); }

    TMatTreeState m_materials;
    std::unique_ptr<TFrmSprSys3> m_window;
};
