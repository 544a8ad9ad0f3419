#pragma once

// The crossroads window as its tests reach it: its controls by the names the
// layout gives them, its cells' texts, and typing into it as a user does.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <array>
#include <cstddef>
#include <memory>

#include "Controls.h"
#include "CrossroadsLayout.h"
#include "HoofdUnit.h"
#include "stromarix/volume_sheet.h"

// The fields in cell order, then the difference labels in cell order.
inline constexpr std::array<const char*, stromarix::kCellCount> kWidgetOfCell =
    layout::WidgetsByCell();

// What is typed into one field.
struct Entry {
    const char* field;
    const char* text;
};

// Totals (unequal) whose calibration after the distribution needs many
// passes: stable after 405,079, long enough for the window to handle events
// several times on the way, at one frame apart at the most.
inline constexpr std::array<Entry, 8> kSlow{{{"Edit1", "464504"},
                                             {"Edit113", "529748"},
                                             {"Edit5", "356688"},
                                             {"Edit118", "355669"},
                                             {"Edit9", "282041"},
                                             {"Edit103", "313033"},
                                             {"Edit13", "297531"},
                                             {"Edit110", "372931"}}};

// Mixed into a test class beside QObject, whose init() and cleanup() call
// OpenForm() and CloseForm().
class FormAccess {
protected:
    std::unique_ptr<stromarix::ui::THoofdForm> m_form;

    // For init(): a new window, shown and active. A failure here skips the
    // test function as one in init() itself does.
    void OpenForm()
    {
        m_form = std::make_unique<stromarix::ui::THoofdForm>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    }
    // For cleanup(): no busy cursor outlives the window.
    void CloseForm()
    {
        m_form.reset();
        QVERIFY(!QApplication::overrideCursor());
    }

    QLineEdit* Field(const char* name) const
    {
        auto* edit = m_form->findChild<QLineEdit*>(QLatin1String(name));
        Q_ASSERT(edit);
        return edit;
    }
    stromarix::ui::TLabel* Label(const char* name) const
    {
        auto* label = m_form->findChild<stromarix::ui::TLabel*>(QLatin1String(name));
        Q_ASSERT(label);
        return label;
    }
    QPushButton* Button(const char* name) const
    {
        auto* button = m_form->findChild<QPushButton*>(QLatin1String(name));
        Q_ASSERT(button);
        return button;
    }
    QString WidgetText(int cell) const
    {
        const char* name = kWidgetOfCell[static_cast<std::size_t>(cell)];
        return cell < stromarix::kVolumeCellCount ? Field(name)->text() : Label(name)->text();
    }
    QString CellText(stromarix::Cell cell) const
    {
        return QString::fromStdString(m_form->Sheet().Text(cell));
    }
    // Types into a field as a user does: select all, then the keys.
    void Type(const char* name, const QString& text)
    {
        QLineEdit* edit = Field(name);
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }
    template <std::size_t N> void TypeAll(const std::array<Entry, N>& entries)
    {
        for (const Entry& e : entries)
            Type(e.field, QLatin1String(e.text));
    }
    // The first cell whose field or label does not show the sheet's text.
    int FirstDisagreement() const
    {
        for (int c = 0; c < stromarix::kCellCount; ++c)
            if (WidgetText(c) != CellText(stromarix::cellAt(c)))
                return c;
        return -1;
    }
    // The pass number in "Iteratie N".
    int ShownPass() const { return Label("Label21")->text().mid(9).toInt(); }
};
