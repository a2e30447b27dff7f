-- A batch journal of schema version 1, as the first released version wrote
-- it. Later versions must read and migrate this file; never change it, add
-- a script for the next version instead.
PRAGMA journal_mode = WAL;

BEGIN;

CREATE TABLE ansatz (
  id             INTEGER PRIMARY KEY,
  name           TEXT NOT NULL CHECK (trim(name) <> ''),
  angesetzt_am   TEXT NOT NULL,
  obst           TEXT NOT NULL DEFAULT '',
  menge_l        REAL,
  mostgewicht_oe REAL,
  saeure_gl      REAL,
  hefe_name      TEXT NOT NULL DEFAULT '',
  hefe_alk_min   REAL,
  hefe_alk_max   REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  stand          TEXT NOT NULL DEFAULT 'in Gärung'
                 CHECK (stand IN ('in Gärung', 'im Ausbau', 'abgefüllt'))
);
CREATE TABLE eintrag (
  id             INTEGER PRIMARY KEY,
  ansatz_id      INTEGER NOT NULL REFERENCES ansatz(id) ON DELETE CASCADE,
  zeitpunkt      TEXT NOT NULL,
  mostgewicht_oe REAL,
  temperatur_c   REAL,
  saeure_gl      REAL,
  ph             REAL,
  so2_frei_mgl   REAL,
  massnahme      TEXT CHECK (massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit',
                   'Kaliumsorbat', 'Wasser', 'Abstich', 'Abfüllung', 'Sonstiges')),
  menge          REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  CHECK (coalesce(massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit', 'Kaliumsorbat',
                                 'Wasser'), 0) = (menge IS NOT NULL)),
  CHECK (mostgewicht_oe IS NOT NULL OR temperatur_c IS NOT NULL OR saeure_gl IS NOT NULL
         OR ph IS NOT NULL OR so2_frei_mgl IS NOT NULL OR massnahme IS NOT NULL OR notiz <> '')
);
CREATE INDEX eintrag_nach_ansatz ON eintrag (ansatz_id, zeitpunkt);

-- "ZarK"
PRAGMA application_id = 1516335691;
PRAGMA user_version = 1;

INSERT INTO ansatz (id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name,
                    hefe_alk_min, hefe_alk_max, notiz, stand) VALUES
  (1, 'Boskop-Äpfel 2023', '2023-10-03', 'Äpfel (Boskop, Streuobstwiese)', 25.0, 62.0, 9.5,
   'Portwein-Hefe', 12.0, 15.0, 'Süß-saurer Most, trüb; Maische über Nacht gekühlt.', 'abgefüllt'),
  (2, 'Schwarze Johannisbeere', '2024-07-14', 'Johannisbeeren, schwarz', 10.0, 88.0, 28.5,
   'Reinzuchthefe Bordeaux', NULL, 14.0, '', 'im Ausbau'),
  (3, 'Holunderblüte „Sekt“', '2024-06-01', '', NULL, NULL, NULL, '', NULL, NULL, '', 'in Gärung');

INSERT INTO eintrag (id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph,
                     so2_frei_mgl, massnahme, menge, notiz) VALUES
  (1, 1, '2023-10-03 19:45', 62.0, 17.5, 9.5, 3.4, NULL, 'Zucker', 500.0, 'Zucker in 1 l Most gelöst'),
  (2, 1, '2023-10-24 08:00', 4.0, 16.0, NULL, NULL, NULL, NULL, NULL, ''),
  (3, 1, '2023-11-12 10:30', -1.5, NULL, NULL, NULL, 35.0, 'Abstich', NULL, 'Vom Trub gezogen'),
  (4, 1, '2024-03-02 14:00', NULL, NULL, NULL, NULL, NULL, 'Abfüllung', NULL,
   'Flaschen gespült – 33 Stück à 0,75 l'),
  (5, 2, '2024-07-14 20:00', NULL, NULL, NULL, NULL, NULL, 'Wasser', 1.5, ''),
  (6, 2, '2024-07-14 20:10', NULL, NULL, NULL, NULL, NULL, 'Säure', 12.5, 'Milchsäure'),
  (7, 2, '2024-07-15 09:00', NULL, NULL, 26.0, 3.05, NULL, 'Kalk', 20.0, 'Entsäuert'),
  (8, 2, '2024-09-01 18:00', NULL, NULL, NULL, NULL, 48.0, 'Kaliumpyrosulfit', 1.3, ''),
  (9, 2, '2024-09-01 18:05', NULL, NULL, NULL, NULL, NULL, 'Kaliumsorbat', 4.0, ''),
  (10, 2, '2024-09-20 11:11', NULL, 12.0, NULL, NULL, NULL, 'Sonstiges', NULL, 'Schönung mit Gelatine'),
  (11, 3, '2024-06-01 21:00', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'Blüten gezupft, ohne Stängel');

COMMIT;
