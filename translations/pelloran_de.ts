<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>Backup</name>
    <message>
        <source>The table file cannot be opened: %1</source>
        <translation>Die Tabellendatei kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>The table file cannot be read: %1</source>
        <translation>Die Tabellendatei kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The table %1 is missing from the data folder %2.</source>
        <translation>Die Tabelle %1 fehlt im Datenordner %2.</translation>
    </message>
    <message>
        <source>The table file of the table %1 cannot be opened: %2</source>
        <translation>Die Tabellendatei der Tabelle %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>The tables could not be counted.</source>
        <translation>Die Tabellen konnten nicht gezählt werden.</translation>
    </message>
    <message>
        <source>The table file copy of the table %1 cannot be started: %2</source>
        <translation>Das Kopieren der Tabelle %1 kann nicht begonnen werden: %2</translation>
    </message>
    <message>
        <source>The table %1 could not be copied: %2</source>
        <translation>Die Tabelle %1 konnte nicht kopiert werden: %2</translation>
    </message>
    <message>
        <source>The backup file %1 cannot be restored: %2</source>
        <translation>Die Sicherungsdatei %1 kann nicht wiederhergestellt werden: %2</translation>
    </message>
    <message>
        <source>its list of contents is not readable.</source>
        <translation>ihr Inhaltsverzeichnis ist nicht lesbar.</translation>
    </message>
    <message>
        <source>it is not a Pelloran backup.</source>
        <translation>sie ist keine Pelloran-Sicherung.</translation>
    </message>
    <message>
        <source>it was made by a version of Pelloran that writes backups in another form.</source>
        <translation>sie wurde von einer Pelloran-Version erstellt, die Sicherungen in einer anderen Form schreibt.</translation>
    </message>
    <message>
        <source>its list of contents has no valid time.</source>
        <translation>ihr Inhaltsverzeichnis enthält keine gültige Zeit.</translation>
    </message>
    <message>
        <source>its list of contents is not valid for the table %1.</source>
        <translation>ihr Inhaltsverzeichnis ist für die Tabelle %1 nicht gültig.</translation>
    </message>
    <message>
        <source>its list of contents does not name the table %1.</source>
        <translation>ihr Inhaltsverzeichnis nennt die Tabelle %1 nicht.</translation>
    </message>
    <message>
        <source>its list of contents names tables Pelloran does not have.</source>
        <translation>ihr Inhaltsverzeichnis nennt Tabellen, die Pelloran nicht hat.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <source>it holds &quot;%1&quot;, which is not part of a Pelloran backup.</source>
        <translation>sie enthält „%1“, das nicht zu einer Pelloran-Sicherung gehört.</translation>
    </message>
    <message>
        <source>it holds &quot;%1&quot; twice.</source>
        <translation>sie enthält „%1“ zweimal.</translation>
    </message>
    <message>
        <source>Cannot unpack the backup into %1: %2</source>
        <translation>Die Sicherung kann nicht nach %1 entpackt werden: %2</translation>
    </message>
    <message>
        <source>its list of contents is too large.</source>
        <translation>ihr Inhaltsverzeichnis ist zu groß.</translation>
    </message>
    <message>
        <source>it has no list of contents.</source>
        <translation>sie hat kein Inhaltsverzeichnis.</translation>
    </message>
    <message>
        <source>the table file %1 is missing from it.</source>
        <translation>die Tabellendatei %1 fehlt darin.</translation>
    </message>
    <message>
        <source>the table file %1 in it was changed or damaged.</source>
        <translation>die Tabellendatei %1 darin wurde verändert oder beschädigt.</translation>
    </message>
    <message>
        <source>the table file %1 in it is damaged: %2</source>
        <translation>die Tabellendatei %1 darin ist beschädigt: %2</translation>
    </message>
    <message>
        <source>the table %1 in it holds %2 rows, its list of contents says %3.</source>
        <translation>die Tabelle %1 darin enthält %2 Zeilen, ihr Inhaltsverzeichnis nennt %3.</translation>
    </message>
    <message>
        <source>the table file %1 in it cannot be read: %2</source>
        <translation>die Tabellendatei %1 darin kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The backup file %1 does not exist.</source>
        <translation>Die Sicherungsdatei %1 existiert nicht.</translation>
    </message>
    <message>
        <source>Cannot write the backup file %1: %2</source>
        <translation>Die Sicherungsdatei %1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Pelloran Backups (*.zip);;All Files (*)</source>
        <translation>Pelloran-Sicherungen (*.zip);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Cannot make a folder for the backup&apos;s files: %1</source>
        <translation>Für die Dateien der Sicherung kann kein Ordner angelegt werden: %1</translation>
    </message>
    <message>
        <source>Cannot make a folder to check the backup: %1</source>
        <translation>Zum Prüfen der Sicherung kann kein Ordner angelegt werden: %1</translation>
    </message>
    <message>
        <source>Cannot unpack the backup into the data folder %1: %2</source>
        <translation>Die Sicherung kann nicht in den Datenordner %1 entpackt werden: %2</translation>
    </message>
    <message>
        <source>Cannot prepare the restore in %1</source>
        <translation>Die Wiederherstellung kann in %1 nicht vorbereitet werden</translation>
    </message>
    <message>
        <source>Cannot move %1 to %2: %3</source>
        <translation>%1 kann nicht nach %2 verschoben werden: %3</translation>
    </message>
</context>
<context>
    <name>BackupCommands</name>
    <message>
        <source>Back Up Data</source>
        <translation>Daten sichern</translation>
    </message>
    <message>
        <source>The data could not be backed up. No backup file was written, and a file of that name was left as it was.

%1</source>
        <translation>Die Daten konnten nicht gesichert werden. Es wurde keine Sicherungsdatei geschrieben, und eine Datei dieses Namens blieb unverändert.

%1</translation>
    </message>
    <message>
        <source>The data was backed up to &quot;%1&quot;.</source>
        <translation>Die Daten wurden in „%1“ gesichert.</translation>
    </message>
    <message>
        <source>Restore Data</source>
        <translation>Daten wiederherstellen</translation>
    </message>
    <message>
        <source>%1

Nothing was changed.</source>
        <translation>%1

Es wurde nichts geändert.</translation>
    </message>
    <message>
        <source>Replace all data with the backup taken on %1 (Pelloran %2)?

The data as it is now will be kept in &quot;%3&quot;. Pelloran will close after the restore.</source>
        <translation>Alle Daten durch die Sicherung vom %1 (Pelloran %2) ersetzen?

Die Daten in ihrem jetzigen Stand werden in „%3“ aufbewahrt. Pelloran wird nach der Wiederherstellung beendet.</translation>
    </message>
    <message>
        <source>The data as it was before is kept in &quot;%1&quot;.</source>
        <translation>Die Daten im vorherigen Stand werden in „%1“ aufbewahrt.</translation>
    </message>
    <message>
        <source>The files as they were before could not be read as a whole; they are kept as found in &quot;%1&quot;.</source>
        <translation>Die bisherigen Dateien konnten nicht als Ganzes gelesen werden; sie werden so, wie sie vorgefunden wurden, in „%1“ aufbewahrt.</translation>
    </message>
    <message>
        <source>The data was restored from the backup taken on %1.

%2

Pelloran will now close. Start it again to work with the restored data.</source>
        <translation>Die Daten wurden aus der Sicherung vom %1 wiederhergestellt.

%2

Pelloran wird jetzt beendet. Starten Sie es erneut, um mit den wiederhergestellten Daten zu arbeiten.</translation>
    </message>
    <message>
        <source>The data is on a server: back it up and restore it with the server&apos;s own tools (pg_dump).</source>
        <translation>Die Daten liegen auf einem Server: Sichern Sie sie mit den Werkzeugen des Servers (pg_dump) und stellen Sie sie damit wieder her.</translation>
    </message>
</context>
<context>
    <name>BusyWaitNote</name>
    <message>
        <source>Waiting for another copy of Pelloran to finish saving…</source>
        <translation>Warten, bis eine andere Pelloran-Instanz das Speichern beendet hat …</translation>
    </message>
</context>
<context>
    <name>ChangePasswordDialog</name>
    <message>
        <source>Change My Password</source>
        <translation>Mein Passwort ändern</translation>
    </message>
    <message>
        <source>&amp;Old password:</source>
        <translation>&amp;Altes Passwort:</translation>
    </message>
    <message>
        <source>&amp;New password:</source>
        <translation>&amp;Neues Passwort:</translation>
    </message>
    <message>
        <source>&amp;Confirm new password:</source>
        <translation>Neues Passwort &amp;bestätigen:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>The passwords do not match. Please reenter the password and confirm.</source>
        <translation>Die Passwörter stimmen nicht überein. Bitte geben Sie das Passwort erneut ein und bestätigen Sie es.</translation>
    </message>
    <message>
        <source>The old password is not correct.</source>
        <translation>Das alte Passwort ist nicht korrekt.</translation>
    </message>
</context>
<context>
    <name>DataBusyError</name>
    <message>
        <source>The data folder is busy; your change was not saved. Try again.</source>
        <translation>Der Datenordner ist belegt; Ihre Änderung wurde nicht gespeichert. Versuchen Sie es erneut.</translation>
    </message>
</context>
<context>
    <name>DataFolder</name>
    <message>
        <source>--data needs the path of a data folder.</source>
        <translation>--data benötigt den Pfad eines Datenordners.</translation>
    </message>
</context>
<context>
    <name>DataGrid</name>
    <message>
        <source>Clear the filter</source>
        <translation>Filter löschen</translation>
    </message>
    <message>
        <source>Switch the filter on or off</source>
        <translation>Filter ein- oder ausschalten</translation>
    </message>
    <message>
        <source>Drag a column header here to group by that column</source>
        <translation>Ziehen Sie einen Spaltenkopf hierher, um nach dieser Spalte zu gruppieren</translation>
    </message>
</context>
<context>
    <name>DataGridAccessible</name>
    <message>
        <source>Totals</source>
        <translation>Summen</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Gruppe</translation>
    </message>
    <message>
        <source>Group totals</source>
        <translation>Gruppensummen</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
</context>
<context>
    <name>EditConflicts</name>
    <message>
        <source>Feature</source>
        <translation>Funktion</translation>
    </message>
    <message>
        <source>Task name</source>
        <translation>Aufgabenname</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Original Estimate</source>
        <translation>Ursprüngliche Schätzung</translation>
    </message>
    <message>
        <source>Current Estimate</source>
        <translation>Aktuelle Schätzung</translation>
    </message>
    <message>
        <source>Elapsed Time</source>
        <translation>Aufgewendete Zeit</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Entwickler</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>%1 was changed by someone else since you opened it. Overwrite their changes, or reload?</source>
        <translation>%1 wurde von jemand anderem geändert, seit Sie es geöffnet haben. Dessen Änderungen überschreiben oder neu laden?</translation>
    </message>
</context>
<context>
    <name>EditRules</name>
    <message>
        <source>Another user already has the login name &quot;%1&quot;. Please choose another login name.</source>
        <translation>Ein anderer Benutzer hat bereits den Anmeldenamen „%1“. Bitte wählen Sie einen anderen Anmeldenamen.</translation>
    </message>
    <message>
        <source>This user is the last administrator. Make another user an administrator before removing this one&apos;s administrator rights.</source>
        <translation>Dieser Benutzer ist der letzte Administrator. Machen Sie einen anderen Benutzer zum Administrator, bevor Sie diesem die Administratorrechte entziehen.</translation>
    </message>
    <message>
        <source>You cannot delete the last administrator. Make another user an administrator first.</source>
        <translation>Sie können den letzten Administrator nicht löschen. Machen Sie zuerst einen anderen Benutzer zum Administrator.</translation>
    </message>
    <message>
        <source>Feature %1 still has 1 task. Move or delete it first.</source>
        <translation>Die Funktion %1 hat noch 1 Aufgabe. Verschieben oder löschen Sie sie zuerst.</translation>
    </message>
    <message>
        <source>Feature %1 still has %2 tasks. Move or delete them first.</source>
        <translation>Die Funktion %1 hat noch %2 Aufgaben. Verschieben oder löschen Sie sie zuerst.</translation>
    </message>
</context>
<context>
    <name>ErrorHandling</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>The connection to the server %1 was lost. Your change was not saved. Reconnect now?</source>
        <translation>Die Verbindung zum Server %1 wurde unterbrochen. Ihre Änderung wurde nicht gespeichert. Jetzt neu verbinden?</translation>
    </message>
    <message>
        <source>Reconnect</source>
        <translation>Neu verbinden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Cannot connect to the server %1 again. Your change was not saved; try again later.</source>
        <translation>Die Verbindung zum Server %1 kann nicht wiederhergestellt werden. Ihre Änderung wurde nicht gespeichert; versuchen Sie es später erneut.</translation>
    </message>
</context>
<context>
    <name>FeatureListModel</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Feature ID</source>
        <translation>Funktions-ID</translation>
    </message>
    <message>
        <source>Project ID</source>
        <translation>Projekt-ID</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
</context>
<context>
    <name>FolderLock</name>
    <message>
        <source>Cannot open the lock file of the data folder: %1</source>
        <translation>Die Sperrdatei des Datenordners kann nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>Cannot lock the data folder: %1</source>
        <translation>Der Datenordner kann nicht gesperrt werden: %1</translation>
    </message>
    <message>
        <source>Another copy of Pelloran is using the data folder. Ask everyone to close Pelloran, then try again.</source>
        <translation>Eine andere Pelloran-Instanz verwendet den Datenordner. Bitten Sie alle, Pelloran zu schließen, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>Another copy of Pelloran is using the data folder (%1). Ask everyone to close Pelloran, then try again.</source>
        <translation>Eine andere Pelloran-Instanz verwendet den Datenordner (%1). Bitten Sie alle, Pelloran zu schließen, und versuchen Sie es dann erneut.</translation>
    </message>
</context>
<context>
    <name>GridColumnChooser</name>
    <message>
        <source>Customize</source>
        <translation>Anpassen</translation>
    </message>
    <message>
        <source>Hidden columns</source>
        <translation>Ausgeblendete Spalten</translation>
    </message>
</context>
<context>
    <name>GridConditionDialog</name>
    <message>
        <source>Custom Filter</source>
        <translation>Benutzerdefinierter Filter</translation>
    </message>
    <message>
        <source>equals</source>
        <translation>gleich</translation>
    </message>
    <message>
        <source>does not equal</source>
        <translation>ungleich</translation>
    </message>
    <message>
        <source>contains</source>
        <translation>enthält</translation>
    </message>
    <message>
        <source>Show rows where %1</source>
        <translation>Zeilen anzeigen, in denen %1</translation>
    </message>
    <message>
        <source>Condition</source>
        <translation>Bedingung</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
</context>
<context>
    <name>GridFilterPopup</name>
    <message>
        <source>(Blanks)</source>
        <translation>(Leere)</translation>
    </message>
    <message>
        <source>(All)</source>
        <translation>(Alle)</translation>
    </message>
    <message>
        <source>(Custom...)</source>
        <translation>(Benutzerdefiniert...)</translation>
    </message>
    <message>
        <source>Filter values</source>
        <translation>Filterwerte</translation>
    </message>
</context>
<context>
    <name>GridProxyModel</name>
    <message>
        <source>equals</source>
        <translation>gleich</translation>
    </message>
    <message>
        <source>does not equal</source>
        <translation>ungleich</translation>
    </message>
    <message>
        <source>contains</source>
        <translation>enthält</translation>
    </message>
    <message>
        <source> and </source>
        <translation> und </translation>
    </message>
</context>
<context>
    <name>HelpRouter</name>
    <message>
        <source>No context sensitive help available</source>
        <translation>Keine kontextbezogene Hilfe verfügbar</translation>
    </message>
</context>
<context>
    <name>HelpViewer</name>
    <message>
        <source>Pelloran Help</source>
        <translation>Pelloran-Hilfe</translation>
    </message>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Forward &gt;</source>
        <translation>&amp;Vorwärts &gt;</translation>
    </message>
    <message>
        <source>&amp;Contents</source>
        <translation>&amp;Inhalt</translation>
    </message>
    <message>
        <source>Pelloran Help - </source>
        <translation>Pelloran-Hilfe - </translation>
    </message>
</context>
<context>
    <name>Msg</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
</context>
<context>
    <name>PriorityIcons</name>
    <message>
        <source>Highest</source>
        <translation>Höchste</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Niedrigste</translation>
    </message>
</context>
<context>
    <name>ProjectData</name>
    <message>
        <source>My incomplete tasks: %1</source>
        <translation>Meine offenen Aufgaben: %1</translation>
    </message>
</context>
<context>
    <name>ProjectSelectorAction</name>
    <message>
        <source>Pro&amp;ject:</source>
        <translation>Pro&amp;jekt:</translation>
    </message>
    <message>
        <source>Project:</source>
        <translation>Projekt:</translation>
    </message>
</context>
<context>
    <name>QuickActions</name>
    <message>
        <source>Are you sure you want to delete this task?</source>
        <translation>Möchten Sie diese Aufgabe wirklich löschen?</translation>
    </message>
    <message>
        <source>Work 1 hour on this task</source>
        <translation>1 Stunde an dieser Aufgabe arbeiten</translation>
    </message>
    <message>
        <source>Set this task as completed</source>
        <translation>Diese Aufgabe als erledigt markieren</translation>
    </message>
    <message>
        <source>Assign this task to me</source>
        <translation>Diese Aufgabe mir zuweisen</translation>
    </message>
    <message>
        <source>Delete Task</source>
        <translation>Aufgabe löschen</translation>
    </message>
    <message>
        <source>Hide task notes</source>
        <translation>Aufgabennotizen ausblenden</translation>
    </message>
    <message>
        <source>View task notes</source>
        <translation>Aufgabennotizen anzeigen</translation>
    </message>
</context>
<context>
    <name>RemainingWorkWindow</name>
    <message>
        <source>1 task</source>
        <translation>1 Aufgabe</translation>
    </message>
    <message>
        <source>%1 tasks</source>
        <translation>%1 Aufgaben</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Restzeit</translation>
    </message>
    <message>
        <source>Elapsed Time</source>
        <translation>Aufgewendete Zeit</translation>
    </message>
    <message>
        <source>Time Remaining of the filtered rows (%1 of %2)</source>
        <translation>Restzeit der gefilterten Zeilen (%1 von %2)</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>%1: Time Remaining %2, Elapsed Time %3</source>
        <translation>%1: Restzeit %2, aufgewendete Zeit %3</translation>
    </message>
    <message>
        <source>; filtered rows: Time Remaining %1, Elapsed Time %2</source>
        <translation>; gefilterte Zeilen: Restzeit %1, aufgewendete Zeit %2</translation>
    </message>
    <message>
        <source>1 task was placed by the nearest earlier dated History row: the row that records its adding has no date.</source>
        <translation>1 Aufgabe wurde nach der nächsten früheren datierten Verlaufszeile eingeordnet: Die Zeile, die ihr Hinzufügen festhält, hat kein Datum.</translation>
    </message>
    <message>
        <source>%1 tasks were placed by the nearest earlier dated History row: the rows that record their adding have no date.</source>
        <translation>%1 Aufgaben wurden nach der nächsten früheren datierten Verlaufszeile eingeordnet: Die Zeilen, die ihr Hinzufügen festhalten, haben kein Datum.</translation>
    </message>
    <message>
        <source> 1 task added before any dated row starts on the first one.</source>
        <translation> 1 Aufgabe, die vor jeder datierten Zeile hinzugefügt wurde, beginnt bei der ersten.</translation>
    </message>
    <message>
        <source> %1 tasks added before any dated row start on the first one.</source>
        <translation> %1 Aufgaben, die vor jeder datierten Zeile hinzugefügt wurden, beginnen bei der ersten.</translation>
    </message>
    <message>
        <source>Remaining Work</source>
        <translation>Verbleibende Arbeit</translation>
    </message>
    <message>
        <source>&amp;Range:</source>
        <translation>&amp;Zeitraum:</translation>
    </message>
    <message>
        <source>2 weeks</source>
        <translation>2 Wochen</translation>
    </message>
    <message>
        <source>6 weeks</source>
        <translation>6 Wochen</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Remaining Work: %1</source>
        <translation>Verbleibende Arbeit: %1</translation>
    </message>
    <message>
        <source>Export &amp;PNG...</source>
        <translation>&amp;PNG exportieren...</translation>
    </message>
    <message>
        <source>Export &amp;SVG...</source>
        <translation>&amp;SVG exportieren...</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>The chart could not be written to %1.</source>
        <translation>Das Diagramm konnte nicht nach %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>PNG Images (*.png);;All Files (*)</source>
        <translation>PNG-Bilder (*.png);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>SVG Images (*.svg);;All Files (*)</source>
        <translation>SVG-Bilder (*.svg);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>ReportServiceClient</name>
    <message>
        <source>The problem report service names an address that is not an https address (%1); nothing was sent</source>
        <translation>Der Fehlerberichtsdienst nennt eine Adresse, die keine https-Adresse ist (%1); es wurde nichts gesendet</translation>
    </message>
    <message>
        <source>The service description could not be read: %1</source>
        <translation>Die Dienstbeschreibung konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The service description has no port %1 of service %2</source>
        <translation>Die Dienstbeschreibung hat keinen Port %1 des Dienstes %2</translation>
    </message>
    <message>
        <source>The problem report service gave an answer that is not a number</source>
        <translation>Der Fehlerberichtsdienst gab eine Antwort, die keine Zahl ist</translation>
    </message>
    <message>
        <source>The answer of the problem report service could not be read: %1</source>
        <translation>Die Antwort des Fehlerberichtsdienstes konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>The problem report service gave no result</source>
        <translation>Der Fehlerberichtsdienst lieferte kein Ergebnis</translation>
    </message>
    <message>
        <source>The problem report service did not answer within %1 seconds</source>
        <translation>Der Fehlerberichtsdienst hat nicht innerhalb von %1 Sekunden geantwortet</translation>
    </message>
    <message>
        <source>The problem report service sent more than %1 MiB; it was not read</source>
        <translation>Der Fehlerberichtsdienst hat mehr als %1 MiB gesendet; es wurde nicht gelesen</translation>
    </message>
    <message>
        <source>The problem report service answered with HTTP error %1 %2</source>
        <translation>Der Fehlerberichtsdienst antwortete mit dem HTTP-Fehler %1 %2</translation>
    </message>
    <message>
        <source>The address of the problem report service is not an https address (%1); nothing was sent</source>
        <translation>Die Adresse des Fehlerberichtsdienstes ist keine https-Adresse (%1); es wurde nichts gesendet</translation>
    </message>
</context>
<context>
    <name>ScheduleExport</name>
    <message>
        <source>the file was not written completely</source>
        <translation>die Datei wurde nicht vollständig geschrieben</translation>
    </message>
    <message>
        <source>Project: </source>
        <translation>Projekt: </translation>
    </message>
    <message>
        <source>Excel Files (*.xlsx);;All Files (*)</source>
        <translation>Excel-Dateien (*.xlsx);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Error saving to Excel: %1</source>
        <translation>Fehler beim Speichern als Excel: %1</translation>
    </message>
    <message>
        <source>HTML Files (*.htm *.html);;All Files (*)</source>
        <translation>HTML-Dateien (*.htm *.html);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Error saving to HTML: %1</source>
        <translation>Fehler beim Speichern als HTML: %1</translation>
    </message>
    <message>
        <source>XML Files (*.xml);;All Files (*)</source>
        <translation>XML-Dateien (*.xml);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Error saving to XML: %1</source>
        <translation>Fehler beim Speichern als XML: %1</translation>
    </message>
    <message>
        <source>Text Files (*.txt);;All Files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Error saving to Text: %1</source>
        <translation>Fehler beim Speichern als Text: %1</translation>
    </message>
    <message>
        <source>The workbook could not be created.</source>
        <translation>Die Arbeitsmappe konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>The worksheet could not be created.</source>
        <translation>Das Arbeitsblatt konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>The XML document could not be written.</source>
        <translation>Das XML-Dokument konnte nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>Exporting the schedule...</source>
        <translation>Zeitplan wird exportiert...</translation>
    </message>
</context>
<context>
    <name>SchedulePrint</name>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>Pre&amp;view...</source>
        <translation>&amp;Vorschau...</translation>
    </message>
    <message>
        <source>Printing...</source>
        <translation>Wird gedruckt...</translation>
    </message>
</context>
<context>
    <name>ServerChoice</name>
    <message>
        <source>--server needs the connection URI of a PostgreSQL database.</source>
        <translation>--server benötigt die Verbindungs-URI einer PostgreSQL-Datenbank.</translation>
    </message>
    <message>
        <source>Give either --server or --data, not both.</source>
        <translation>Geben Sie entweder --server oder --data an, nicht beides.</translation>
    </message>
</context>
<context>
    <name>ServerCopyCommands</name>
    <message>
        <source>Copy Data to Server</source>
        <translation>Daten auf Server kopieren</translation>
    </message>
    <message>
        <source>The connection URI of the server&apos;s empty database, for example
postgresql://pelloran@db.example.org/pelloran?sslmode=verify-full</source>
        <translation>Die Verbindungs-URI der leeren Datenbank des Servers, zum Beispiel
postgresql://pelloran@db.example.org/pelloran?sslmode=verify-full</translation>
    </message>
    <message>
        <source>Enter the connection URI of the server to copy the data to.</source>
        <translation>Geben Sie die Verbindungs-URI des Servers ein, auf den die Daten kopiert werden sollen.</translation>
    </message>
    <message>
        <source>The data could not be copied to the server. No rows were copied.

%1</source>
        <translation>Die Daten konnten nicht auf den Server kopiert werden. Es wurden keine Zeilen kopiert.

%1</translation>
    </message>
    <message>
        <source>The data was copied to the server. Rows copied: %1.

Point every copy of Pelloran at the server to work there from now on.</source>
        <translation>Die Daten wurden auf den Server kopiert. Kopierte Zeilen: %1.

Richten Sie ab jetzt jede Pelloran-Instanz auf den Server aus, um dort zu arbeiten.</translation>
    </message>
</context>
<context>
    <name>SidePanelGroup</name>
    <message>
        <source>Collapse %1</source>
        <translation>%1 einklappen</translation>
    </message>
    <message>
        <source>Expand %1</source>
        <translation>%1 ausklappen</translation>
    </message>
</context>
<context>
    <name>TExceptionDialog</name>
    <message>
        <source>Pelloran has encountered a problem. We are very sorry for the inconvienence.

You should save your work and restart the program. Pelloran may continue to function after this, but may have further problems if you don&apos;t restart.</source>
        <translation>In Pelloran ist ein Problem aufgetreten. Wir bitten die Unannehmlichkeiten zu entschuldigen.

Sie sollten Ihre Arbeit speichern und das Programm neu starten. Pelloran funktioniert danach möglicherweise weiter, es können aber weitere Probleme auftreten, wenn Sie nicht neu starten.</translation>
    </message>
    <message>
        <source>Please tell Trevolant about this problem.</source>
        <translation>Bitte informieren Sie Trevolant über dieses Problem.</translation>
    </message>
    <message>
        <source>We have created an error report which will help us improve our software. We will treat this report as confidential and anonymous. No personal information other than what you provide will be sent.</source>
        <translation>Wir haben einen Fehlerbericht erstellt, der uns hilft, unsere Software zu verbessern. Wir behandeln diesen Bericht vertraulich und anonym. Außer den Angaben, die Sie selbst machen, werden keine persönlichen Daten gesendet.</translation>
    </message>
    <message>
        <source>To see what this report contains,</source>
        <translation>Um den Inhalt dieses Berichts zu sehen,</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;#report&quot; style=&quot;color:#0000ff; text-decoration:underline&quot;&gt;click here&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;#report&quot; style=&quot;color:#0000ff; text-decoration:underline&quot;&gt;klicken Sie hier&lt;/a&gt;</translation>
    </message>
    <message>
        <source>What were you doing when this problem occured?</source>
        <translation>Was haben Sie getan, als dieses Problem auftrat?</translation>
    </message>
    <message>
        <source>Email address (optional):</source>
        <translation>E-Mail-Adresse (optional):</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <source>&amp;Don&apos;t Send</source>
        <translation>&amp;Nicht senden</translation>
    </message>
    <message>
        <source>Pelloran Error</source>
        <translation>Pelloran-Fehler</translation>
    </message>
</context>
<context>
    <name>TaskUndo</name>
    <message>
        <source>Cannot undo: %1</source>
        <translation>Rückgängig nicht möglich: %1</translation>
    </message>
    <message>
        <source>Cannot redo: %1</source>
        <translation>Wiederholen nicht möglich: %1</translation>
    </message>
    <message>
        <source>%1 is now empty (changed by someone else).</source>
        <translation>%1 ist jetzt leer (von jemand anderem geändert).</translation>
    </message>
    <message>
        <source>%1 is now &quot;%2&quot; (changed by someone else).</source>
        <translation>%1 ist jetzt „%2“ (von jemand anderem geändert).</translation>
    </message>
    <message>
        <source>the task&apos;s feature has been deleted.</source>
        <translation>die Funktion der Aufgabe wurde gelöscht.</translation>
    </message>
    <message>
        <source>the task has been deleted by someone else.</source>
        <translation>die Aufgabe wurde von jemand anderem gelöscht.</translation>
    </message>
    <message>
        <source>the task is stored already.</source>
        <translation>die Aufgabe ist bereits gespeichert.</translation>
    </message>
</context>
<context>
    <name>TaskUndoStack</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
</context>
<context>
    <name>TfraTaskList</name>
    <message>
        <source>Action</source>
        <translation>Aktion</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Feature</source>
        <translation>Funktion</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Cur Est</source>
        <translation>Akt. Schätz.</translation>
    </message>
    <message>
        <source>Elapsed</source>
        <translation>Aufgewendet</translation>
    </message>
    <message>
        <source>Remain</source>
        <translation>Rest</translation>
    </message>
    <message>
        <source>Orig Est</source>
        <translation>Urspr. Schätz.</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Developer</source>
        <translation>Entwickler</translation>
    </message>
</context>
<context>
    <name>TfrmAbout</name>
    <message>
        <source>About Pelloran</source>
        <translation>Info über Pelloran</translation>
    </message>
    <message>
        <source>Because software development shouldn&apos;t hurt.</source>
        <translation>Weil Softwareentwicklung nicht wehtun sollte.</translation>
    </message>
    <message>
        <source>Version: %s</source>
        <translation>Version: %s</translation>
    </message>
    <message>
        <source>For support, contact:</source>
        <translation>Support erhalten Sie bei:</translation>
    </message>
    <message>
        <source>Visit Trevolant on the web at:</source>
        <translation>Trevolant im Web:</translation>
    </message>
    <message>
        <source>Data folder:</source>
        <translation>Datenordner:</translation>
    </message>
    <message>
        <source>All rights reserved.</source>
        <translation>Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
</context>
<context>
    <name>TfrmEditDeveloper</name>
    <message>
        <source>Edit User</source>
        <translation>Benutzer bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Login:</source>
        <translation>&amp;Anmeldename:</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;Default Project:</source>
        <translation>&amp;Standardprojekt:</translation>
    </message>
    <message>
        <source>&amp;Administrator</source>
        <translation>A&amp;dministrator</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>(unchanged)</source>
        <translation>(unverändert)</translation>
    </message>
    <message>
        <source>You must specify a Login for this user.</source>
        <translation>Sie müssen einen Anmeldenamen für diesen Benutzer angeben.</translation>
    </message>
    <message>
        <source>You must specify a Name for this user.</source>
        <translation>Sie müssen einen Namen für diesen Benutzer angeben.</translation>
    </message>
    <message>
        <source>This user</source>
        <translation>Dieser Benutzer</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Back to editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>Benutzer hinzufügen</translation>
    </message>
</context>
<context>
    <name>TfrmEditFeature</name>
    <message>
        <source>Edit Feature</source>
        <translation>Funktion bearbeiten</translation>
    </message>
    <message>
        <source>Project:</source>
        <translation>Projekt:</translation>
    </message>
    <message>
        <source>Feature name:</source>
        <translation>Funktionsname:</translation>
    </message>
    <message>
        <source>Description:</source>
        <translation>Beschreibung:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Add Feature</source>
        <translation>Funktion hinzufügen</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Back to editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
    <message>
        <source>Pelloran</source>
        <translation>Pelloran</translation>
    </message>
    <message>
        <source>This feature has been deleted by another user.</source>
        <translation>Diese Funktion wurde von einem anderen Benutzer gelöscht.</translation>
    </message>
    <message>
        <source>You must enter a name for this feature.</source>
        <translation>Sie müssen einen Namen für diese Funktion eingeben.</translation>
    </message>
</context>
<context>
    <name>TfrmEditProject</name>
    <message>
        <source>Edit Project</source>
        <translation>Projekt bearbeiten</translation>
    </message>
    <message>
        <source>Project &amp;Name:</source>
        <translation>Projekt&amp;name:</translation>
    </message>
    <message>
        <source>&amp;Default Developer:</source>
        <translation>&amp;Standardentwickler:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>You must specify a name for this project.</source>
        <translation>Sie müssen einen Namen für dieses Projekt angeben.</translation>
    </message>
    <message>
        <source>This project</source>
        <translation>Dieses Projekt</translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation>Überschreiben</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Neu laden</translation>
    </message>
    <message>
        <source>Back to editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
    <message>
        <source>Add Project</source>
        <translation>Projekt hinzufügen</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the %1 project and all associated features, tasks and history?</source>
        <translation>Möchten Sie das Projekt %1 und alle zugehörigen Funktionen, Aufgaben und den Verlauf wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>TfrmEditTask</name>
    <message>
        <source>Someone else changed this task while you were editing it</source>
        <translation>Jemand anderes hat diese Aufgabe geändert, während Sie sie bearbeitet haben</translation>
    </message>
    <message>
        <source>Save mine</source>
        <translation>Meine speichern</translation>
    </message>
    <message>
        <source>Keep theirs</source>
        <translation>Deren behalten</translation>
    </message>
    <message>
        <source>Back to editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
    <message>
        <source>Edit Task</source>
        <translation>Aufgabe bearbeiten</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <source>&amp;Feature:</source>
        <translation>&amp;Funktion:</translation>
    </message>
    <message>
        <source>&amp;Task name:</source>
        <translation>&amp;Aufgabenname:</translation>
    </message>
    <message>
        <source>&amp;Priority:</source>
        <translation>&amp;Priorität:</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>Höchste</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Niedrigste</translation>
    </message>
    <message>
        <source>(All times are in hours)</source>
        <translation>(Alle Zeiten in Stunden)</translation>
    </message>
    <message>
        <source>&amp;Estimate: Original:</source>
        <translation>Schätzung: &amp;Ursprünglich:</translation>
    </message>
    <message>
        <source>&amp;Current:</source>
        <translation>Ak&amp;tuell:</translation>
    </message>
    <message>
        <source>El&amp;apsed Time:</source>
        <translation>Auf&amp;gewendete Zeit:</translation>
    </message>
    <message>
        <source>&amp;Status:</source>
        <translation>&amp;Status:</translation>
    </message>
    <message>
        <source>Not Started</source>
        <translation>Nicht begonnen</translation>
    </message>
    <message>
        <source>In Development</source>
        <translation>In Entwicklung</translation>
    </message>
    <message>
        <source>Testing</source>
        <translation>Im Test</translation>
    </message>
    <message>
        <source>Complete</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>&amp;Developer:</source>
        <translation>&amp;Entwickler:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Add Task</source>
        <translation>Aufgabe hinzufügen</translation>
    </message>
    <message>
        <source>This task has been deleted by another user.</source>
        <translation>Diese Aufgabe wurde von einem anderen Benutzer gelöscht.</translation>
    </message>
    <message>
        <source>You must specify a feature name.</source>
        <translation>Sie müssen einen Funktionsnamen angeben.</translation>
    </message>
    <message>
        <source>You must specify a task name.</source>
        <translation>Sie müssen einen Aufgabennamen angeben.</translation>
    </message>
    <message>
        <source>Add new feature?</source>
        <translation>Neue Funktion hinzufügen?</translation>
    </message>
    <message>
        <source>
    now: %1</source>
        <translation>
    jetzt: %1</translation>
    </message>
    <message>
        <source> (changed by %1)</source>
        <translation> (geändert von %1)</translation>
    </message>
    <message>
        <source>
    yours: %1</source>
        <translation>
    Ihre: %1</translation>
    </message>
</context>
<context>
    <name>TfrmFeaturesList</name>
    <message>
        <source>Features List</source>
        <translation>Funktionsliste</translation>
    </message>
    <message>
        <source>&amp;Add...</source>
        <translation>&amp;Hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Edit...</source>
        <translation>&amp;Bearbeiten...</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;Add Feature...</source>
        <translation>Funktion &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Edit Feature</source>
        <translation>Funktion &amp;bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Delete Feature</source>
        <translation>Funktion &amp;löschen</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the %1 feature?</source>
        <translation>Möchten Sie die Funktion %1 wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>TfrmGettingStarted</name>
    <message>
        <source>Getting Started Wizard</source>
        <translation>Assistent für die ersten Schritte</translation>
    </message>
    <message>
        <source>Welcome to Pelloran!</source>
        <translation>Willkommen bei Pelloran!</translation>
    </message>
    <message>
        <source>This wizard will guide you through the setup of Pelloran.</source>
        <translation>Dieser Assistent führt Sie durch die Einrichtung von Pelloran.</translation>
    </message>
    <message>
        <source>Admin User Setup</source>
        <translation>Administrator einrichten</translation>
    </message>
    <message>
        <source>Enter the login name, full name and password for the administrator of the system. This user is the only one who can edit and delete users, though anyone can add users.</source>
        <translation>Geben Sie Anmeldenamen, vollständigen Namen und Passwort für den Administrator des Systems ein. Nur dieser Benutzer kann Benutzer bearbeiten und löschen; hinzufügen kann Benutzer jeder.</translation>
    </message>
    <message>
        <source>&amp;Login Name:</source>
        <translation>&amp;Anmeldename:</translation>
    </message>
    <message>
        <source>admin</source>
        <translation>admin</translation>
    </message>
    <message>
        <source>&amp;Full Name:</source>
        <translation>&amp;Vollständiger Name:</translation>
    </message>
    <message>
        <source>Administrator</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>&amp;Confirm Password:</source>
        <translation>Passwort &amp;bestätigen:</translation>
    </message>
    <message>
        <source>Your First Project</source>
        <translation>Ihr erstes Projekt</translation>
    </message>
    <message>
        <source>Enter the name of the first project you want to have in the system. This step is optional, so if you just press Next you will start with no projects.</source>
        <translation>Geben Sie den Namen des ersten Projekts ein, das Sie im System haben möchten. Dieser Schritt ist optional; wenn Sie einfach auf „Weiter“ klicken, beginnen Sie ohne Projekte.</translation>
    </message>
    <message>
        <source>Project &amp;Name:</source>
        <translation>Projekt&amp;name:</translation>
    </message>
    <message>
        <source>You&apos;re ready to go!</source>
        <translation>Sie können loslegen!</translation>
    </message>
    <message>
        <source>Press Finish to save your changes and login to the system. We hope you enjoy using Pelloran!</source>
        <translation>Klicken Sie auf „Fertigstellen“, um Ihre Eingaben zu speichern und sich am System anzumelden. Viel Freude mit Pelloran!</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&lt; Previous</source>
        <translation>&lt; Zurück</translation>
    </message>
    <message>
        <source>Next &gt;</source>
        <translation>Weiter &gt;</translation>
    </message>
    <message>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <source>The passwords do not match. Please reenter the password and confirm.</source>
        <translation>Die Passwörter stimmen nicht überein. Bitte geben Sie das Passwort erneut ein und bestätigen Sie es.</translation>
    </message>
    <message>
        <source>Cancelling this wizard will exit the program. Are you sure you want to do this?</source>
        <translation>Wenn Sie diesen Assistenten abbrechen, wird das Programm beendet. Möchten Sie das wirklich?</translation>
    </message>
</context>
<context>
    <name>TfrmLogin</name>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>&amp;Username:</source>
        <translation>&amp;Benutzername:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Invalid username or password.</source>
        <translation>Ungültiger Benutzername oder ungültiges Passwort.</translation>
    </message>
</context>
<context>
    <name>TfrmOptions</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Raster</translation>
    </message>
    <message>
        <source>SideBar</source>
        <translation>Seitenleiste</translation>
    </message>
    <message>
        <source>User Setup</source>
        <translation>Benutzerverwaltung</translation>
    </message>
    <message>
        <source>View Options</source>
        <translation>Ansichtsoptionen</translation>
    </message>
    <message>
        <source>The view options allow you to customize your display. You can alter how the main grid looks, what dialogs appear, as well as what items appear on the SideBar.</source>
        <translation>Mit den Ansichtsoptionen passen Sie die Anzeige an. Sie können ändern, wie das Hauptraster aussieht, welche Dialoge erscheinen und welche Einträge die Seitenleiste zeigt.</translation>
    </message>
    <message>
        <source>Grid Options</source>
        <translation>Rasteroptionen</translation>
    </message>
    <message>
        <source>SideBar Options</source>
        <translation>Seitenleistenoptionen</translation>
    </message>
    <message>
        <source>Show Side&amp;Bar</source>
        <translation>Seiten&amp;leiste anzeigen</translation>
    </message>
    <message>
        <source>User Setup Options</source>
        <translation>Optionen der Benutzerverwaltung</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Grid &amp;style:</source>
        <translation>Raster&amp;stil:</translation>
    </message>
    <message>
        <source>Preview:</source>
        <translation>Vorschau:</translation>
    </message>
    <message>
        <source>Feature</source>
        <translation>Funktion</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>Priorität</translation>
    </message>
    <message>
        <source>Feature %1</source>
        <translation>Funktion %1</translation>
    </message>
    <message>
        <source>Task %1</source>
        <translation>Aufgabe %1</translation>
    </message>
    <message>
        <source>Full Name</source>
        <translation>Vollständiger Name</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmeldename</translation>
    </message>
</context>
<context>
    <name>TfrmProjectSchedule</name>
    <message>
        <source>to E&amp;xcel...</source>
        <translation>nach E&amp;xcel...</translation>
    </message>
    <message>
        <source>to Excel</source>
        <translation>nach Excel</translation>
    </message>
    <message>
        <source>to &amp;HTML...</source>
        <translation>nach &amp;HTML...</translation>
    </message>
    <message>
        <source>to HTML</source>
        <translation>nach HTML</translation>
    </message>
    <message>
        <source>to &amp;XML...</source>
        <translation>nach &amp;XML...</translation>
    </message>
    <message>
        <source>to XML</source>
        <translation>nach XML</translation>
    </message>
    <message>
        <source>to a &amp;Text File...</source>
        <translation>in eine &amp;Textdatei...</translation>
    </message>
    <message>
        <source>to a Text File</source>
        <translation>in eine Textdatei</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Drucken...</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederholen</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>&amp;Copy Grid to Clipboard</source>
        <translation>Raster in die Zwischenablage &amp;kopieren</translation>
    </message>
    <message>
        <source>Copy Grid to Clipboard</source>
        <translation>Raster in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Task &amp;Notes</source>
        <translation>Aufgaben&amp;notizen</translation>
    </message>
    <message>
        <source>Task Notes</source>
        <translation>Aufgabennotizen</translation>
    </message>
    <message>
        <source>&amp;Group By Box</source>
        <translation>&amp;Gruppierungsfeld</translation>
    </message>
    <message>
        <source>Group By Box</source>
        <translation>Gruppierungsfeld</translation>
    </message>
    <message>
        <source>&amp;Field Chooser...</source>
        <translation>&amp;Feldauswahl...</translation>
    </message>
    <message>
        <source>Field Chooser</source>
        <translation>Feldauswahl</translation>
    </message>
    <message>
        <source>R&amp;efresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Remaining Work...</source>
        <translation>&amp;Verbleibende Arbeit...</translation>
    </message>
    <message>
        <source>Remaining Work</source>
        <translation>Verbleibende Arbeit</translation>
    </message>
    <message>
        <source>&amp;Add Task...</source>
        <translation>Aufgabe &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>Add Task</source>
        <translation>Aufgabe hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Edit Task...</source>
        <translation>Aufgabe &amp;bearbeiten...</translation>
    </message>
    <message>
        <source>Edit Task</source>
        <translation>Aufgabe bearbeiten</translation>
    </message>
    <message>
        <source>Add one &amp;hour to elapsed time</source>
        <translation>Eine &amp;Stunde zur aufgewendeten Zeit hinzufügen</translation>
    </message>
    <message>
        <source>Add one hour to elapsed time</source>
        <translation>Eine Stunde zur aufgewendeten Zeit hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Delete Task</source>
        <translation>Aufgabe &amp;löschen</translation>
    </message>
    <message>
        <source>Delete Task</source>
        <translation>Aufgabe löschen</translation>
    </message>
    <message>
        <source>&amp;Add Project...</source>
        <translation>Projekt &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>Add Project</source>
        <translation>Projekt hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Edit Project...</source>
        <translation>Projekt &amp;bearbeiten...</translation>
    </message>
    <message>
        <source>Edit Project</source>
        <translation>Projekt bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Manage Features...</source>
        <translation>&amp;Funktionen verwalten...</translation>
    </message>
    <message>
        <source>Manage Features</source>
        <translation>Funktionen verwalten</translation>
    </message>
    <message>
        <source>&amp;Delete Project</source>
        <translation>Projekt &amp;löschen</translation>
    </message>
    <message>
        <source>Delete Project</source>
        <translation>Projekt löschen</translation>
    </message>
    <message>
        <source>&amp;Options...</source>
        <translation>&amp;Optionen...</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Change My &amp;Password...</source>
        <translation>Mein &amp;Passwort ändern...</translation>
    </message>
    <message>
        <source>Change My Password</source>
        <translation>Mein Passwort ändern</translation>
    </message>
    <message>
        <source>&amp;Help Contents</source>
        <translation>&amp;Hilfeinhalt</translation>
    </message>
    <message>
        <source>Help Contents</source>
        <translation>Hilfeinhalt</translation>
    </message>
    <message>
        <source>&amp;Check for Update...</source>
        <translation>Nach &amp;Updates suchen...</translation>
    </message>
    <message>
        <source>Check for Update</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message>
        <source>Trevolant &amp;Web Site</source>
        <translation>Trevolant im &amp;Web</translation>
    </message>
    <message>
        <source>Trevolant Web Site</source>
        <translation>Trevolant im Web</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>&amp;Info...</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Add task</source>
        <translation>Aufgabe hinzufügen</translation>
    </message>
    <message>
        <source>Work 1 hour on this task</source>
        <translation>1 Stunde an dieser Aufgabe arbeiten</translation>
    </message>
    <message>
        <source>Set this task as completed</source>
        <translation>Diese Aufgabe als erledigt markieren</translation>
    </message>
    <message>
        <source>View task notes</source>
        <translation>Aufgabennotizen anzeigen</translation>
    </message>
    <message>
        <source>Assign this task to me</source>
        <translation>Diese Aufgabe mir zuweisen</translation>
    </message>
    <message>
        <source>My incomplete tasks: 0</source>
        <translation>Meine offenen Aufgaben: 0</translation>
    </message>
    <message>
        <source>Main Menu</source>
        <translation>Hauptmenü</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportieren</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>T&amp;ask</source>
        <translation>Au&amp;fgabe</translation>
    </message>
    <message>
        <source>&amp;Projects</source>
        <translation>&amp;Projekte</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>E&amp;xtras</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>Statistik</translation>
    </message>
    <message>
        <source>&amp;Back Up Data...</source>
        <translation>Daten &amp;sichern...</translation>
    </message>
    <message>
        <source>Back Up Data</source>
        <translation>Daten sichern</translation>
    </message>
    <message>
        <source>&amp;Restore Data...</source>
        <translation>Daten &amp;wiederherstellen...</translation>
    </message>
    <message>
        <source>Restore Data</source>
        <translation>Daten wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Copy Data to Server...</source>
        <translation>Daten auf Server &amp;kopieren...</translation>
    </message>
    <message>
        <source>Copy Data to Server</source>
        <translation>Daten auf Server kopieren</translation>
    </message>
</context>
<context>
    <name>TfrmServerPassword</name>
    <message>
        <source>Server Password</source>
        <translation>Server-Passwort</translation>
    </message>
    <message>
        <source>The server that holds Pelloran&apos;s data asks for a password:</source>
        <translation>Der Server mit den Daten von Pelloran verlangt ein Passwort:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TfrmSplash</name>
    <message>
        <source>Project scheduling for small software teams</source>
        <translation>Projektplanung für kleine Softwareteams</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
</context>
<context>
    <name>TfrmViewErrorReport</name>
    <message>
        <source>Error Report:</source>
        <translation>Fehlerbericht:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>View Error Report</source>
        <translation>Fehlerbericht anzeigen</translation>
    </message>
</context>
<context>
    <name>UserAdmin</name>
    <message>
        <source>&amp;Add User...</source>
        <translation>Benutzer &amp;hinzufügen...</translation>
    </message>
    <message>
        <source>&amp;Edit User...</source>
        <translation>Benutzer &amp;bearbeiten...</translation>
    </message>
    <message>
        <source>&amp;Delete User</source>
        <translation>Benutzer &amp;löschen</translation>
    </message>
    <message>
        <source>You cannot delete the only user.</source>
        <translation>Sie können den einzigen Benutzer nicht löschen.</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this user?</source>
        <translation>Möchten Sie diesen Benutzer wirklich löschen?</translation>
    </message>
</context>
<context>
    <name>WorkProgress</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Pelloran</source>
        <translation>Pelloran</translation>
    </message>
</context>
</TS>
