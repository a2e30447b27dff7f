#pragma once

class QDateTimeEdit;

namespace zarnikel {

// Lets a date or time field take a date typed as people write it:
// "20.11.2026", "5.11.2026 8:30". The field moves on by itself once a
// section is full; the dot typed after it then must not skip the next
// section too. Every focusing starts at the first section, so that typing
// over a field reached by Shift+Tab starts with the day.
void DatumTippbar(QDateTimeEdit* feld);

}  // namespace zarnikel
