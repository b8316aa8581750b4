#!/usr/bin/env python3
"""Fills translations/pelloran_de.ts from the German glossary below (run after
`lupdate`); texts missing here stay unfinished so the check reports them."""
import sys
import xml.etree.ElementTree as ET

# Same source text, same German everywhere unless a context overrides it.
COMMON = {
 'OK': 'OK', 'Cancel': 'Abbrechen', 'Close': 'Schließen', 'Pelloran': 'Pelloran',
 'Overwrite': 'Überschreiben', 'Reload': 'Neu laden', 'Back to editing': 'Weiter bearbeiten',
 'Save As': 'Speichern unter', 'Feature': 'Funktion', 'Task': 'Aufgabe', 'Priority': 'Priorität',
 'Task name': 'Aufgabenname', 'Original Estimate': 'Ursprüngliche Schätzung',
 'Current Estimate': 'Aktuelle Schätzung', 'Elapsed Time': 'Aufgewendete Zeit', 'Status': 'Status',
 'Developer': 'Entwickler', 'Notes': 'Notizen', 'Unknown': 'Unbekannt', 'Name': 'Name',
 'Description': 'Beschreibung', 'Feature ID': 'Funktions-ID', 'Project ID': 'Projekt-ID',
 'equals': 'gleich', 'does not equal': 'ungleich', 'contains': 'enthält', ' and ': ' und ',
 '&Password:': '&Passwort:', 'Project &Name:': 'Projekt&name:', 'Options': 'Optionen',
 'Edit Task': 'Aufgabe bearbeiten', 'Add Task': 'Aufgabe hinzufügen', 'Delete Task': 'Aufgabe löschen',
 'Work 1 hour on this task': '1 Stunde an dieser Aufgabe arbeiten',
 'Set this task as completed': 'Diese Aufgabe als erledigt markieren',
 'Assign this task to me': 'Diese Aufgabe mir zuweisen', 'View task notes': 'Aufgabennotizen anzeigen',
 'Time Remaining': 'Restzeit', 'Remaining Work': 'Verbleibende Arbeit', '&Print...': '&Drucken...',
 'The passwords do not match. Please reenter the password and confirm.':
   'Die Passwörter stimmen nicht überein. Bitte geben Sie das Passwort erneut ein und bestätigen Sie es.',
 'Not Started': 'Nicht begonnen', 'In Development': 'In Entwicklung', 'Testing': 'Im Test',
 'Complete': 'Erledigt', 'Highest': 'Höchste', 'High': 'Hoch', 'Normal': 'Normal', 'Low': 'Niedrig',
 'Lowest': 'Niedrigste',
 'Waiting for another copy of Pelloran to finish saving…':
   'Warten, bis eine andere Pelloran-Instanz das Speichern beendet hat …',
 'Change My Password': 'Mein Passwort ändern', '&Old password:': '&Altes Passwort:',
 '&New password:': '&Neues Passwort:', '&Confirm new password:': 'Neues Passwort &bestätigen:',
 'The old password is not correct.': 'Das alte Passwort ist nicht korrekt.',
 'The data folder is busy; your change was not saved. Try again.':
   'Der Datenordner ist belegt; Ihre Änderung wurde nicht gespeichert. Versuchen Sie es erneut.',
 '--data needs the path of a data folder.': '--data benötigt den Pfad eines Datenordners.',
 'Clear the filter': 'Filter löschen', 'Switch the filter on or off': 'Filter ein- oder ausschalten',
 'Drag a column header here to group by that column':
   'Ziehen Sie einen Spaltenkopf hierher, um nach dieser Spalte zu gruppieren',
 '%1 was changed by someone else since you opened it. Overwrite their changes, or reload?':
   '%1 wurde von jemand anderem geändert, seit Sie es geöffnet haben. Dessen Änderungen überschreiben oder neu laden?',
 'Another user already has the login name "%1". Please choose another login name.':
   'Ein anderer Benutzer hat bereits den Anmeldenamen „%1“. Bitte wählen Sie einen anderen Anmeldenamen.',
 "This user is the last administrator. Make another user an administrator before removing this one's administrator rights.":
   'Dieser Benutzer ist der letzte Administrator. Machen Sie einen anderen Benutzer zum Administrator, bevor Sie diesem die Administratorrechte entziehen.',
 'You cannot delete the last administrator. Make another user an administrator first.':
   'Sie können den letzten Administrator nicht löschen. Machen Sie zuerst einen anderen Benutzer zum Administrator.',
 'Feature %1 still has 1 task. Move or delete it first.':
   'Die Funktion %1 hat noch 1 Aufgabe. Verschieben oder löschen Sie sie zuerst.',
 'Feature %1 still has %2 tasks. Move or delete them first.':
   'Die Funktion %1 hat noch %2 Aufgaben. Verschieben oder löschen Sie sie zuerst.',
 'Unknown error': 'Unbekannter Fehler', 'Customize': 'Anpassen', 'Custom Filter': 'Benutzerdefinierter Filter',
 'Show rows where %1': 'Zeilen anzeigen, in denen %1', '(Blanks)': '(Leere)', '(All)': '(Alle)',
 '(Custom...)': '(Benutzerdefiniert...)',
 'No context sensitive help available': 'Keine kontextbezogene Hilfe verfügbar',
 'Pelloran Help': 'Pelloran-Hilfe', '< &Back': '< &Zurück', '&Forward >': '&Vorwärts >',
 '&Contents': '&Inhalt', 'Pelloran Help - ': 'Pelloran-Hilfe - ', 'Error': 'Fehler', 'Confirm': 'Bestätigen',
 'My incomplete tasks: %1': 'Meine offenen Aufgaben: %1', 'My incomplete tasks: 0': 'Meine offenen Aufgaben: 0',
 'Pro&ject:': 'Pro&jekt:', 'Project:': 'Projekt:',
 'Are you sure you want to delete this task?': 'Möchten Sie diese Aufgabe wirklich löschen?',
 'Hide task notes': 'Aufgabennotizen ausblenden',
 '1 task': '1 Aufgabe', '%1 tasks': '%1 Aufgaben',
 'Time Remaining of the filtered rows (%1 of %2)': 'Restzeit der gefilterten Zeilen (%1 von %2)',
 'Hours': 'Stunden', '%1: Time Remaining %2, Elapsed Time %3': '%1: Restzeit %2, aufgewendete Zeit %3',
 '; filtered rows: Time Remaining %1, Elapsed Time %2': '; gefilterte Zeilen: Restzeit %1, aufgewendete Zeit %2',
 '1 task was placed by the nearest earlier dated History row: the row that records its adding has no date.':
   '1 Aufgabe wurde nach der nächsten früheren datierten Verlaufszeile eingeordnet: Die Zeile, die ihr Hinzufügen festhält, hat kein Datum.',
 '%1 tasks were placed by the nearest earlier dated History row: the rows that record their adding have no date.':
   '%1 Aufgaben wurden nach der nächsten früheren datierten Verlaufszeile eingeordnet: Die Zeilen, die ihr Hinzufügen festhalten, haben kein Datum.',
 ' 1 task added before any dated row starts on the first one.':
   ' 1 Aufgabe, die vor jeder datierten Zeile hinzugefügt wurde, beginnt bei der ersten.',
 ' %1 tasks added before any dated row start on the first one.':
   ' %1 Aufgaben, die vor jeder datierten Zeile hinzugefügt wurden, beginnen bei der ersten.',
 '&Range:': '&Zeitraum:', '2 weeks': '2 Wochen', '6 weeks': '6 Wochen', 'All': 'Alle',
 'Remaining Work: %1': 'Verbleibende Arbeit: %1', 'Export &PNG...': '&PNG exportieren...',
 'Export &SVG...': '&SVG exportieren...', 'The chart could not be written to %1.':
   'Das Diagramm konnte nicht nach %1 geschrieben werden.',
 'PNG Images (*.png);;All Files (*)': 'PNG-Bilder (*.png);;Alle Dateien (*)',
 'SVG Images (*.svg);;All Files (*)': 'SVG-Bilder (*.svg);;Alle Dateien (*)',
 'The problem report service names an address that is not an https address (%1); nothing was sent':
   'Der Fehlerberichtsdienst nennt eine Adresse, die keine https-Adresse ist (%1); es wurde nichts gesendet',
 'The service description could not be read: %1': 'Die Dienstbeschreibung konnte nicht gelesen werden: %1',
 'The service description has no port %1 of service %2': 'Die Dienstbeschreibung hat keinen Port %1 des Dienstes %2',
 'The problem report service gave an answer that is not a number':
   'Der Fehlerberichtsdienst gab eine Antwort, die keine Zahl ist',
 'The answer of the problem report service could not be read: %1':
   'Die Antwort des Fehlerberichtsdienstes konnte nicht gelesen werden: %1',
 'The problem report service gave no result': 'Der Fehlerberichtsdienst lieferte kein Ergebnis',
 'The problem report service did not answer within %1 seconds':
   'Der Fehlerberichtsdienst hat nicht innerhalb von %1 Sekunden geantwortet',
 'The problem report service sent more than %1 MiB; it was not read':
   'Der Fehlerberichtsdienst hat mehr als %1 MiB gesendet; es wurde nicht gelesen',
 'The problem report service answered with HTTP error %1 %2':
   'Der Fehlerberichtsdienst antwortete mit dem HTTP-Fehler %1 %2',
 'The address of the problem report service is not an https address (%1); nothing was sent':
   'Die Adresse des Fehlerberichtsdienstes ist keine https-Adresse (%1); es wurde nichts gesendet',
 'the file was not written completely': 'die Datei wurde nicht vollständig geschrieben',
 'Project: ': 'Projekt: ',
 'Excel Files (*.xlsx);;All Files (*)': 'Excel-Dateien (*.xlsx);;Alle Dateien (*)',
 'Error saving to Excel: %1': 'Fehler beim Speichern als Excel: %1',
 'HTML Files (*.htm *.html);;All Files (*)': 'HTML-Dateien (*.htm *.html);;Alle Dateien (*)',
 'Error saving to HTML: %1': 'Fehler beim Speichern als HTML: %1',
 'XML Files (*.xml);;All Files (*)': 'XML-Dateien (*.xml);;Alle Dateien (*)',
 'Error saving to XML: %1': 'Fehler beim Speichern als XML: %1',
 'Text Files (*.txt);;All Files (*)': 'Textdateien (*.txt);;Alle Dateien (*)',
 'Error saving to Text: %1': 'Fehler beim Speichern als Text: %1',
 'The workbook could not be created.': 'Die Arbeitsmappe konnte nicht erstellt werden.',
 'The worksheet could not be created.': 'Das Arbeitsblatt konnte nicht erstellt werden.',
 'The XML document could not be written.': 'Das XML-Dokument konnte nicht geschrieben werden.',
 'Page %1 of %2': 'Seite %1 von %2', 'Pre&view...': '&Vorschau...',
 "Pelloran has encountered a problem. We are very sorry for the inconvienence.\n\nYou should save your work and restart the program. Pelloran may continue to function after this, but may have further problems if you don't restart.":
   'In Pelloran ist ein Problem aufgetreten. Wir bitten die Unannehmlichkeiten zu entschuldigen.\n\nSie sollten Ihre Arbeit speichern und das Programm neu starten. Pelloran funktioniert danach möglicherweise weiter, es können aber weitere Probleme auftreten, wenn Sie nicht neu starten.',
 'Please tell Trevolant about this problem.': 'Bitte informieren Sie Trevolant über dieses Problem.',
 'We have created an error report which will help us improve our software. We will treat this report as confidential and anonymous. No personal information other than what you provide will be sent.':
   'Wir haben einen Fehlerbericht erstellt, der uns hilft, unsere Software zu verbessern. Wir behandeln diesen Bericht vertraulich und anonym. Außer den Angaben, die Sie selbst machen, werden keine persönlichen Daten gesendet.',
 'To see what this report contains,': 'Um den Inhalt dieses Berichts zu sehen,',
 '<a href="#report" style="color:#0000ff; text-decoration:underline">click here</a>':
   '<a href="#report" style="color:#0000ff; text-decoration:underline">klicken Sie hier</a>',
 'What were you doing when this problem occured?': 'Was haben Sie getan, als dieses Problem auftrat?',
 'Email address (optional):': 'E-Mail-Adresse (optional):', '&Send': '&Senden', "&Don't Send": '&Nicht senden',
 'Pelloran Error': 'Pelloran-Fehler',
 'Cannot undo: %1': 'Rückgängig nicht möglich: %1', 'Cannot redo: %1': 'Wiederholen nicht möglich: %1',
 '%1 is now empty (changed by someone else).': '%1 ist jetzt leer (von jemand anderem geändert).',
 '%1 is now "%2" (changed by someone else).': '%1 ist jetzt „%2“ (von jemand anderem geändert).',
 "the task's feature has been deleted.": 'die Funktion der Aufgabe wurde gelöscht.',
 'the task has been deleted by someone else.': 'die Aufgabe wurde von jemand anderem gelöscht.',
 'the task is stored already.': 'die Aufgabe ist bereits gespeichert.',
 '&Undo': '&Rückgängig', '&Redo': '&Wiederholen', 'Action': 'Aktion', 'Modified': 'Geändert',
 'Cur Est': 'Akt. Schätz.', 'Elapsed': 'Aufgewendet', 'Remain': 'Rest', 'Orig Est': 'Urspr. Schätz.',
 'About Pelloran': 'Info über Pelloran',
 "Because software development shouldn't hurt.": 'Weil Softwareentwicklung nicht wehtun sollte.',
 'Version: %s': 'Version: %s', 'For support, contact:': 'Support erhalten Sie bei:',
 'Visit Trevolant on the web at:': 'Trevolant im Web:', 'Data folder:': 'Datenordner:',
 'All rights reserved.': 'Alle Rechte vorbehalten.',
 'Edit User': 'Benutzer bearbeiten', '&Login:': '&Anmeldename:', '&Name:': '&Name:',
 '&Default Project:': '&Standardprojekt:', '&Administrator': 'A&dministrator', '(unchanged)': '(unverändert)',
 'You must specify a Login for this user.': 'Sie müssen einen Anmeldenamen für diesen Benutzer angeben.',
 'You must specify a Name for this user.': 'Sie müssen einen Namen für diesen Benutzer angeben.',
 'This user': 'Dieser Benutzer', 'Add User': 'Benutzer hinzufügen',
 'Edit Feature': 'Funktion bearbeiten', 'Feature name:': 'Funktionsname:', 'Description:': 'Beschreibung:',
 'Add Feature': 'Funktion hinzufügen',
 'This feature has been deleted by another user.': 'Diese Funktion wurde von einem anderen Benutzer gelöscht.',
 'You must enter a name for this feature.': 'Sie müssen einen Namen für diese Funktion eingeben.',
 'Edit Project': 'Projekt bearbeiten', '&Default Developer:': '&Standardentwickler:',
 'You must specify a name for this project.': 'Sie müssen einen Namen für dieses Projekt angeben.',
 'This project': 'Dieses Projekt', 'Add Project': 'Projekt hinzufügen',
 'Are you sure you want to delete the %1 project and all associated features, tasks and history?':
   'Möchten Sie das Projekt %1 und alle zugehörigen Funktionen, Aufgaben und den Verlauf wirklich löschen?',
 'Someone else changed this task while you were editing it':
   'Jemand anderes hat diese Aufgabe geändert, während Sie sie bearbeitet haben',
 'Save mine': 'Meine speichern', 'Keep theirs': 'Deren behalten',
 '&Feature:': '&Funktion:', '&Task name:': '&Aufgabenname:', '&Priority:': '&Priorität:',
 '(All times are in hours)': '(Alle Zeiten in Stunden)', '&Estimate: Original:': 'Schätzung: &Ursprünglich:',
 '&Current:': 'Ak&tuell:', 'El&apsed Time:': 'Auf&gewendete Zeit:', '&Status:': '&Status:',
 '&Developer:': '&Entwickler:', '&Help': '&Hilfe',
 'This task has been deleted by another user.': 'Diese Aufgabe wurde von einem anderen Benutzer gelöscht.',
 'You must specify a feature name.': 'Sie müssen einen Funktionsnamen angeben.',
 'You must specify a task name.': 'Sie müssen einen Aufgabennamen angeben.',
 'Add new feature?': 'Neue Funktion hinzufügen?',
 'This project does not have the feature "%1". Would you like to add it now?':
   'Dieses Projekt hat keine Funktion „%1“. Möchten Sie sie jetzt hinzufügen?',
 '\n    now: %1': '\n    jetzt: %1', ' (changed by %1)': ' (geändert von %1)', '\n    yours: %1': '\n    Ihre: %1',
 'Features List': 'Funktionsliste', '&Add...': '&Hinzufügen...', '&Edit...': '&Bearbeiten...',
 '&Delete': '&Löschen', '&Add Feature...': 'Funktion &hinzufügen...', '&Edit Feature': 'Funktion &bearbeiten',
 '&Delete Feature': 'Funktion &löschen',
 'Are you sure you want to delete the %1 feature?': 'Möchten Sie die Funktion %1 wirklich löschen?',
 'Getting Started Wizard': 'Assistent für die ersten Schritte', 'Welcome to Pelloran!': 'Willkommen bei Pelloran!',
 'This wizard will guide you through the setup of Pelloran.':
   'Dieser Assistent führt Sie durch die Einrichtung von Pelloran.',
 'Admin User Setup': 'Administrator einrichten',
 'Enter the login name, full name and password for the administrator of the system. This user is the only one who can edit and delete users, though anyone can add users.':
   'Geben Sie Anmeldenamen, vollständigen Namen und Passwort für den Administrator des Systems ein. Nur dieser Benutzer kann Benutzer bearbeiten und löschen; hinzufügen kann Benutzer jeder.',
 '&Login Name:': '&Anmeldename:', 'admin': 'admin', '&Full Name:': '&Vollständiger Name:',
 'Administrator': 'Administrator', '&Confirm Password:': 'Passwort &bestätigen:',
 'Your First Project': 'Ihr erstes Projekt',
 'Enter the name of the first project you want to have in the system. This step is optional, so if you just press Next you will start with no projects.':
   'Geben Sie den Namen des ersten Projekts ein, das Sie im System haben möchten. Dieser Schritt ist optional; wenn Sie einfach auf „Weiter“ klicken, beginnen Sie ohne Projekte.',
 "You're ready to go!": 'Sie können loslegen!',
 'Press Finish to save your changes and login to the system. We hope you enjoy using Pelloran!':
   'Klicken Sie auf „Fertigstellen“, um Ihre Eingaben zu speichern und sich am System anzumelden. Viel Freude mit Pelloran!',
 '< Previous': '< Zurück', 'Next >': 'Weiter >', 'Finish': 'Fertigstellen',
 'Cancelling this wizard will exit the program. Are you sure you want to do this?':
   'Wenn Sie diesen Assistenten abbrechen, wird das Programm beendet. Möchten Sie das wirklich?',
 'Login': 'Anmeldung', '&Username:': '&Benutzername:', 'Invalid username or password.':
   'Ungültiger Benutzername oder ungültiges Passwort.',
 'View': 'Ansicht', 'Grid': 'Raster', 'SideBar': 'Seitenleiste', 'User Setup': 'Benutzerverwaltung',
 'View Options': 'Ansichtsoptionen',
 'The view options allow you to customize your display. You can alter how the main grid looks, what dialogs appear, as well as what items appear on the SideBar.':
   'Mit den Ansichtsoptionen passen Sie die Anzeige an. Sie können ändern, wie das Hauptraster aussieht, welche Dialoge erscheinen und welche Einträge die Seitenleiste zeigt.',
 'Grid Options': 'Rasteroptionen', 'SideBar Options': 'Seitenleistenoptionen',
 'Show Side&Bar': 'Seiten&leiste anzeigen', 'User Setup Options': 'Optionen der Benutzerverwaltung',
 'Grid &style:': 'Raster&stil:', 'Preview:': 'Vorschau:', 'Feature %1': 'Funktion %1', 'Task %1': 'Aufgabe %1',
 'Full Name': 'Vollständiger Name',
 'to E&xcel...': 'nach E&xcel...', 'to Excel': 'nach Excel', 'to &HTML...': 'nach &HTML...',
 'to HTML': 'nach HTML', 'to &XML...': 'nach &XML...', 'to XML': 'nach XML',
 'to a &Text File...': 'in eine &Textdatei...', 'to a Text File': 'in eine Textdatei',
 'Print': 'Drucken', 'E&xit': '&Beenden', 'Exit': 'Beenden', 'Undo': 'Rückgängig', 'Redo': 'Wiederholen',
 '&Copy Grid to Clipboard': 'Raster in die Zwischenablage &kopieren',
 'Copy Grid to Clipboard': 'Raster in die Zwischenablage kopieren',
 'Task &Notes': 'Aufgaben&notizen', 'Task Notes': 'Aufgabennotizen',
 '&Group By Box': '&Gruppierungsfeld', 'Group By Box': 'Gruppierungsfeld',
 '&Field Chooser...': '&Feldauswahl...', 'Field Chooser': 'Feldauswahl',
 'R&efresh': '&Aktualisieren', 'Refresh': 'Aktualisieren',
 '&Remaining Work...': '&Verbleibende Arbeit...',
 '&Add Task...': 'Aufgabe &hinzufügen...', '&Edit Task...': 'Aufgabe &bearbeiten...',
 'Add one &hour to elapsed time': 'Eine &Stunde zur aufgewendeten Zeit hinzufügen',
 'Add one hour to elapsed time': 'Eine Stunde zur aufgewendeten Zeit hinzufügen',
 '&Delete Task': 'Aufgabe &löschen',
 '&Add Project...': 'Projekt &hinzufügen...', '&Edit Project...': 'Projekt &bearbeiten...',
 '&Manage Features...': '&Funktionen verwalten...', 'Manage Features': 'Funktionen verwalten',
 '&Delete Project': 'Projekt &löschen', 'Delete Project': 'Projekt löschen',
 '&Options...': '&Optionen...', 'Change My &Password...': 'Mein &Passwort ändern...',
 '&Help Contents': '&Hilfeinhalt', 'Help Contents': 'Hilfeinhalt',
 '&Check for Update...': 'Nach &Updates suchen...', 'Check for Update': 'Nach Updates suchen',
 'Trevolant &Web Site': 'Trevolant im &Web', 'Trevolant Web Site': 'Trevolant im Web',
 '&About...': '&Info...', 'About': 'Info', 'Add task': 'Aufgabe hinzufügen',
 'Main Menu': 'Hauptmenü', '&File': '&Datei', '&Export': '&Exportieren', '&Edit': '&Bearbeiten',
 '&View': '&Ansicht', 'T&ask': 'Au&fgabe', '&Projects': '&Projekte', '&Tools': 'E&xtras',
 'Tasks': 'Aufgaben', 'Statistics': 'Statistik',
 'Project scheduling for small software teams': 'Projektplanung für kleine Softwareteams',
 'Version ': 'Version ', 'Error Report:': 'Fehlerbericht:', 'View Error Report': 'Fehlerbericht anzeigen',
 '&Add User...': 'Benutzer &hinzufügen...', '&Edit User...': 'Benutzer &bearbeiten...',
 '&Delete User': 'Benutzer &löschen', 'You cannot delete the only user.':
   'Sie können den einzigen Benutzer nicht löschen.',
 'Are you sure you want to delete this user?': 'Möchten Sie diesen Benutzer wirklich löschen?',
 # Backup and restore. The File menu (&Datei) already has &Exportieren,
 # &Drucken... and &Beenden: the two entries take s and w.
 '&Back Up Data...': 'Daten &sichern...', 'Back Up Data': 'Daten sichern',
 '&Restore Data...': 'Daten &wiederherstellen...', 'Restore Data': 'Daten wiederherstellen',
 'The data could not be backed up. No backup file was written, and a file of that name was left as it was.\n\n%1':
   'Die Daten konnten nicht gesichert werden. Es wurde keine Sicherungsdatei geschrieben, und eine Datei dieses Namens blieb unverändert.\n\n%1',
 'The data was backed up to "%1".': 'Die Daten wurden in „%1“ gesichert.',
 '%1\n\nNothing was changed.': '%1\n\nEs wurde nichts geändert.',
 'Replace all data with the backup taken on %1 (Pelloran %2)?\n\nThe data as it is now will be kept in "%3". Pelloran will close after the restore.':
   'Alle Daten durch die Sicherung vom %1 (Pelloran %2) ersetzen?\n\nDie Daten in ihrem jetzigen Stand werden in „%3“ aufbewahrt. Pelloran wird nach der Wiederherstellung beendet.',
 'The data as it was before is kept in "%1".': 'Die Daten im vorherigen Stand werden in „%1“ aufbewahrt.',
 'The files as they were before could not be read as a whole; they are kept as found in "%1".':
   'Die bisherigen Dateien konnten nicht als Ganzes gelesen werden; sie werden so, wie sie vorgefunden wurden, in „%1“ aufbewahrt.',
 'The data was restored from the backup taken on %1.\n\n%2\n\nPelloran will now close. Start it again to work with the restored data.':
   'Die Daten wurden aus der Sicherung vom %1 wiederhergestellt.\n\n%2\n\nPelloran wird jetzt beendet. Starten Sie es erneut, um mit den wiederhergestellten Daten zu arbeiten.',
 'Pelloran Backups (*.zip);;All Files (*)': 'Pelloran-Sicherungen (*.zip);;Alle Dateien (*)',
 'The table file cannot be opened: %1': 'Die Tabellendatei kann nicht geöffnet werden: %1',
 'The table file cannot be read: %1': 'Die Tabellendatei kann nicht gelesen werden: %1',
 'The table file of the table %1 cannot be opened: %2':
   'Die Tabellendatei der Tabelle %1 kann nicht geöffnet werden: %2',
 'The table file copy of the table %1 cannot be started: %2':
   'Das Kopieren der Tabelle %1 kann nicht begonnen werden: %2',
 'Cannot read %1: %2': '%1 kann nicht gelesen werden: %2',
 'The table %1 is missing from the data folder %2.': 'Die Tabelle %1 fehlt im Datenordner %2.',
 'The tables could not be counted.': 'Die Tabellen konnten nicht gezählt werden.',
 'The table %1 could not be copied: %2': 'Die Tabelle %1 konnte nicht kopiert werden: %2',
 # The reasons below follow "… cannot be restored: " (die Sicherungsdatei).
 'The backup file %1 cannot be restored: %2': 'Die Sicherungsdatei %1 kann nicht wiederhergestellt werden: %2',
 'its list of contents is not readable.': 'ihr Inhaltsverzeichnis ist nicht lesbar.',
 'it is not a Pelloran backup.': 'sie ist keine Pelloran-Sicherung.',
 'it was made by a version of Pelloran that writes backups in another form.':
   'sie wurde von einer Pelloran-Version erstellt, die Sicherungen in einer anderen Form schreibt.',
 'its list of contents has no valid time.': 'ihr Inhaltsverzeichnis enthält keine gültige Zeit.',
 'its list of contents is not valid for the table %1.': 'ihr Inhaltsverzeichnis ist für die Tabelle %1 nicht gültig.',
 'its list of contents does not name the table %1.': 'ihr Inhaltsverzeichnis nennt die Tabelle %1 nicht.',
 'its list of contents names tables Pelloran does not have.':
   'ihr Inhaltsverzeichnis nennt Tabellen, die Pelloran nicht hat.',
 'its list of contents is too large.': 'ihr Inhaltsverzeichnis ist zu groß.',
 'it has no list of contents.': 'sie hat kein Inhaltsverzeichnis.',
 'it holds "%1", which is not part of a Pelloran backup.':
   'sie enthält „%1“, das nicht zu einer Pelloran-Sicherung gehört.',
 'it holds "%1" twice.': 'sie enthält „%1“ zweimal.',
 'the table file %1 is missing from it.': 'die Tabellendatei %1 fehlt darin.',
 'the table file %1 in it was changed or damaged.': 'die Tabellendatei %1 darin wurde verändert oder beschädigt.',
 'the table file %1 in it is damaged: %2': 'die Tabellendatei %1 darin ist beschädigt: %2',
 'the table %1 in it holds %2 rows, its list of contents says %3.':
   'die Tabelle %1 darin enthält %2 Zeilen, ihr Inhaltsverzeichnis nennt %3.',
 'the table file %1 in it cannot be read: %2': 'die Tabellendatei %1 darin kann nicht gelesen werden: %2',
 'unknown error': 'unbekannter Fehler',
 'Cannot unpack the backup into %1: %2': 'Die Sicherung kann nicht nach %1 entpackt werden: %2',
 'The backup file %1 does not exist.': 'Die Sicherungsdatei %1 existiert nicht.',
 'Cannot write the backup file %1: %2': 'Die Sicherungsdatei %1 kann nicht geschrieben werden: %2',
 "Cannot make a folder for the backup's files: %1":
   'Für die Dateien der Sicherung kann kein Ordner angelegt werden: %1',
 'Cannot make a folder to check the backup: %1': 'Zum Prüfen der Sicherung kann kein Ordner angelegt werden: %1',
 'Cannot unpack the backup into the data folder %1: %2':
   'Die Sicherung kann nicht in den Datenordner %1 entpackt werden: %2',
 'Cannot prepare the restore in %1': 'Die Wiederherstellung kann in %1 nicht vorbereitet werden',
 'Cannot move %1 to %2: %3': '%1 kann nicht nach %2 verschoben werden: %3',
 'Cannot open the lock file of the data folder: %1': 'Die Sperrdatei des Datenordners kann nicht geöffnet werden: %1',
 'Cannot lock the data folder: %1': 'Der Datenordner kann nicht gesperrt werden: %1',
 'Another copy of Pelloran is using the data folder. Ask everyone to close Pelloran, then try again.':
   'Eine andere Pelloran-Instanz verwendet den Datenordner. Bitten Sie alle, Pelloran zu schließen, und versuchen Sie es dann erneut.',
 'Another copy of Pelloran is using the data folder (%1). Ask everyone to close Pelloran, then try again.':
   'Eine andere Pelloran-Instanz verwendet den Datenordner (%1). Bitten Sie alle, Pelloran zu schließen, und versuchen Sie es dann erneut.',
 # Progress of exports and the print.
 'Exporting the schedule...': 'Zeitplan wird exportiert...', 'Printing...': 'Wird gedruckt...',
 # Names a screen reader speaks.
 'Totals': 'Summen', 'Group': 'Gruppe', 'Group totals': 'Gruppensummen', 'History': 'Verlauf',
 'Hidden columns': 'Ausgeblendete Spalten', 'Filter values': 'Filterwerte', 'Condition': 'Bedingung',
 'Value': 'Wert', 'Collapse %1': '%1 einklappen', 'Expand %1': '%1 ausklappen',
}
# Where one English text needs different German in one place.
BY_CONTEXT = {
 ('TfrmProjectSchedule', '&Edit'): '&Bearbeiten',
 ('TfrmProjectSchedule', '&Help'): '&Hilfe',
 ('TfrmOptions', 'Login'): 'Anmeldename',
}

# ---- copy to a server (Tools > Copy Data to Server...) ----
COMMON.update({
 '&Copy Data to Server...': 'Daten auf Server &kopieren...',
 'Copy Data to Server': 'Daten auf Server kopieren',
 "The connection URI of the server's empty database, for example\n"
 'postgresql://pelloran@db.example.org/pelloran?sslmode=verify-full':
   'Die Verbindungs-URI der leeren Datenbank des Servers, zum Beispiel\n'
   'postgresql://pelloran@db.example.org/pelloran?sslmode=verify-full',
 'Enter the connection URI of the server to copy the data to.':
   'Geben Sie die Verbindungs-URI des Servers ein, auf den die Daten kopiert werden sollen.',
 'The data could not be copied to the server. No rows were copied.\n\n%1':
   'Die Daten konnten nicht auf den Server kopiert werden. Es wurden keine Zeilen kopiert.\n\n%1',
 'The data was copied to the server. Rows copied: %1.\n\n'
 'Point every copy of Pelloran at the server to work there from now on.':
   'Die Daten wurden auf den Server kopiert. Kopierte Zeilen: %1.\n\n'
   'Richten Sie ab jetzt jede Pelloran-Instanz auf den Server aus, um dort zu arbeiten.',
})

# ---- choosing the server at start-up (--server, password prompt, About box) ----
COMMON.update({
 '--server needs the connection URI of a PostgreSQL database.':
   '--server benötigt die Verbindungs-URI einer PostgreSQL-Datenbank.',
 'Give either --server or --data, not both.':
   'Geben Sie entweder --server oder --data an, nicht beides.',
 'Server Password': 'Server-Passwort',
 "The server that holds Pelloran's data asks for a password:":
   'Der Server mit den Daten von Pelloran verlangt ein Passwort:',
 'Server:': 'Server:',
 "The data is on a server: back it up and restore it with the server's own tools (pg_dump).":
   'Die Daten liegen auf einem Server: Sichern Sie sie mit den Werkzeugen des Servers (pg_dump) '
   'und stellen Sie sie damit wieder her.',
})

# ---- a lost connection to the server (reconnect question) ----
COMMON.update({
 'The connection to the server %1 was lost. Your change was not saved. Reconnect now?':
   'Die Verbindung zum Server %1 wurde unterbrochen. Ihre Änderung wurde nicht gespeichert. '
   'Jetzt neu verbinden?',
 'Reconnect': 'Neu verbinden',
 'Cannot connect to the server %1 again. Your change was not saved; try again later.':
   'Die Verbindung zum Server %1 kann nicht wiederhergestellt werden. Ihre Änderung wurde nicht '
   'gespeichert; versuchen Sie es später erneut.',
})

def main(path):
    tree = ET.parse(path)
    missing = []
    for ctx in tree.getroot().iter('context'):
        cname = ctx.findtext('name')
        for msg in ctx.iter('message'):
            src = msg.findtext('source')
            tr = msg.find('translation')
            text = BY_CONTEXT.get((cname, src), COMMON.get(src))
            if text is None:
                missing.append((cname, src))
                continue
            tr.text = text
            tr.attrib.pop('type', None)
    with open(path, 'w', encoding='utf-8') as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
        f.write(ET.tostring(tree.getroot(), encoding='unicode'))
        f.write('\n')
    for m in missing:
        print('missing:', m)
    return 1 if missing else 0

if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else 'translations/pelloran_de.ts'))
