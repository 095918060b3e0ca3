<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ArchiveDialogs</name>
    <message>
        <source>Архивировать...</source>
        <translation>Archive...</translation>
    </message>
    <message>
        <source>весь проект</source>
        <translation>the whole project</translation>
    </message>
    <message>
        <source>текущий раздел</source>
        <translation>the current section</translation>
    </message>
    <message>
        <source>выделенные позиции/файлы</source>
        <translation>the selected positions/files</translation>
    </message>
    <message>
        <source>Объем архива</source>
        <translation>Archive Scope</translation>
    </message>
    <message>
        <source>целый проект</source>
        <translation>the whole project</translation>
    </message>
    <message>
        <source>выбранные позиции/модели</source>
        <translation>the selected positions/models</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Распаковать архив</source>
        <translation>Unpack Archive</translation>
    </message>
    <message>
        <source>Проект</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Группа</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Сжать файлы ...</source>
        <translation>Compressing Files ...</translation>
    </message>
    <message>
        <source>Идет архивация.
Этот процесс можно остановить, нажав кнопку 
Отменить.</source>
        <translation>Archiving is in progress.
You can stop it by pressing the button 
Cancel.</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ArchiveRoads</name>
    <message>
        <source>Архив сохранён: %1</source>
        <translation>Archive saved: %1</translation>
    </message>
</context>
<context>
    <name>AtIni</name>
    <message>
        <source>Досье</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>не рассчитана</source>
        <translation>not calculated</translation>
    </message>
    <message>
        <source>рассчитана</source>
        <translation>calculated</translation>
    </message>
    <message>
        <source>рассчитана с замечаниями</source>
        <translation>calculated with remarks</translation>
    </message>
    <message>
        <source>ошибка расчёта</source>
        <translation>calculation error</translation>
    </message>
    <message>
        <source>Список групп проектов</source>
        <translation>List of Project Groups</translation>
    </message>
    <message>
        <source>Группы и проекты</source>
        <translation>Groups and Projects</translation>
    </message>
    <message>
        <source>План позиций</source>
        <translation>Position Plan</translation>
    </message>
    <message>
        <source>%1: проект %2, группа %3</source>
        <translation>%1: project %2, group %3</translation>
    </message>
</context>
<context>
    <name>CommandTable</name>
    <message>
        <source>&amp;Краткий	Ctrl+K</source>
        <translation>&amp;Brief	Ctrl+K</translation>
    </message>
    <message>
        <source>Пе&amp;реместить...</source>
        <translation>&amp;Move...</translation>
    </message>
    <message>
        <source>&amp;Удалить...	Ctrl+Del</source>
        <translation>&amp;Delete...	Ctrl+Del</translation>
    </message>
    <message>
        <source>&amp;Рассчитать	F12</source>
        <translation>&amp;Calculate	F12</translation>
    </message>
    <message>
        <source>&amp;Обновить	F5</source>
        <translation>&amp;Refresh	F5</translation>
    </message>
    <message>
        <source>&amp;Список проектов...</source>
        <translation>Project &amp;List...</translation>
    </message>
    <message>
        <source>Создать</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Расчёт</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>Краткая/Развернутая форма</source>
        <translation>Brief/Detailed View</translation>
    </message>
    <message>
        <source>&amp;Информация о проекте...	Ctrl+W</source>
        <translation>Project &amp;Information...	Ctrl+W</translation>
    </message>
    <message>
        <source>&amp;Удалить отметку пакета</source>
        <translation>&amp;Remove Batch Mark</translation>
    </message>
    <message>
        <source>&amp;Создать...	Shift+N</source>
        <translation>&amp;New...	Shift+N</translation>
    </message>
    <message>
        <source>&amp;Открыть	Shift+O</source>
        <translation>&amp;Open	Shift+O</translation>
    </message>
    <message>
        <source>&amp;Создать копию...	Ctrl+D</source>
        <translation>&amp;Duplicate...	Ctrl+D</translation>
    </message>
    <message>
        <source>Закрыть все окна</source>
        <translation>Close All Windows</translation>
    </message>
    <message>
        <source>&amp;Переименовать	F2</source>
        <translation>&amp;Rename	F2</translation>
    </message>
    <message>
        <source>Удалить &amp;все отметки пакета</source>
        <translation>Remove &amp;All Batch Marks</translation>
    </message>
    <message>
        <source>&amp;Копировать...</source>
        <translation>&amp;Copy...</translation>
    </message>
    <message>
        <source>Освободить позицию</source>
        <translation>Release Position</translation>
    </message>
    <message>
        <source>&amp;Настройка...</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <source>Восстановить поврежденный проект...</source>
        <translation>Repair Damaged Project...</translation>
    </message>
    <message>
        <source>Сохранить...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Открыть &amp;архив...</source>
        <translation>Open &amp;Archive...</translation>
    </message>
    <message>
        <source>&amp;Послать по почте ...</source>
        <translation>Send by &amp;Mail...</translation>
    </message>
    <message>
        <source>Открыть Viewer...</source>
        <translation>Open Viewer...</translation>
    </message>
    <message>
        <source>По&amp;дробный	Ctrl+L</source>
        <translation>&amp;Detailed	Ctrl+L</translation>
    </message>
    <message>
        <source>&amp;Содержание...	Ctrl+I</source>
        <translation>&amp;Contents...	Ctrl+I</translation>
    </message>
    <message>
        <source>Arka+ анализ версии...</source>
        <translation>Arka+ Version Analysis...</translation>
    </message>
    <message>
        <source>&amp;Типы документов...</source>
        <translation>Document &amp;Types...</translation>
    </message>
    <message>
        <source>Основные &amp;данные проекта...</source>
        <translation>Project Base &amp;Data...</translation>
    </message>
    <message>
        <source>&amp;Блокировки...</source>
        <translation>&amp;Locks...</translation>
    </message>
    <message>
        <source>&amp;Создать...	Ctrl+N</source>
        <translation>&amp;New...	Ctrl+N</translation>
    </message>
    <message>
        <source>&amp;Открыть...	Ctrl+O</source>
        <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Закрыть окно	Ctrl+F4</source>
        <translation>&amp;Close Window	Ctrl+F4</translation>
    </message>
    <message>
        <source>У&amp;далить...	Del</source>
        <translation>&amp;Delete...	Del</translation>
    </message>
    <message>
        <source>&amp;Все удалить...</source>
        <translation>Delete A&amp;ll...</translation>
    </message>
    <message>
        <source>Все &amp;отметить	Ctrl+A</source>
        <translation>Select &amp;All	Ctrl+A</translation>
    </message>
    <message>
        <source>&amp;Каскадом</source>
        <translation>&amp;Cascade</translation>
    </message>
    <message>
        <source>&amp;Мозаикой</source>
        <translation>&amp;Tile</translation>
    </message>
    <message>
        <source>О Менеджере проектов...</source>
        <translation>About the Project Manager...</translation>
    </message>
    <message>
        <source>В&amp;ыход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>&amp;Следующее окно	Ctrl+Tab</source>
        <translation>&amp;Next Window	Ctrl+Tab</translation>
    </message>
    <message>
        <source>&amp;Предыдущее окно	Ctrl+Shift+Tab</source>
        <translation>&amp;Previous Window	Ctrl+Shift+Tab</translation>
    </message>
    <message>
        <source>&amp;Расчёт	F12</source>
        <translation>&amp;Calculate	F12</translation>
    </message>
    <message>
        <source>Расчёт...	Shift+F12</source>
        <translation>Calculate...	Shift+F12</translation>
    </message>
    <message>
        <source>&amp;Протокол ввода</source>
        <translation>Input &amp;Log</translation>
    </message>
    <message>
        <source>Протокол ввода...</source>
        <translation>Input Log...</translation>
    </message>
    <message>
        <source>Все &amp;скопировать...	Shift+Ctrl+C</source>
        <translation>Copy A&amp;ll...	Shift+Ctrl+C</translation>
    </message>
    <message>
        <source>Сор&amp;тировать...</source>
        <translation>Sor&amp;t...</translation>
    </message>
    <message>
        <source>Все пере&amp;местить...	Shift+Ctrl+V</source>
        <translation>Mo&amp;ve All...	Shift+Ctrl+V</translation>
    </message>
    <message>
        <source>&amp;Создать...</source>
        <translation>&amp;New...</translation>
    </message>
    <message>
        <source>&amp;Удалить...</source>
        <translation>&amp;Delete...</translation>
    </message>
    <message>
        <source>&amp;Группа</source>
        <translation>&amp;Group</translation>
    </message>
    <message>
        <source>По&amp;мощь</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Справка	F1</source>
        <translation>&amp;Help	F1</translation>
    </message>
    <message>
        <source>&amp;Проект</source>
        <translation>&amp;Project</translation>
    </message>
    <message>
        <source>П&amp;роект</source>
        <translation>&amp;Project</translation>
    </message>
    <message>
        <source>&amp;Архив</source>
        <translation>&amp;Archive</translation>
    </message>
    <message>
        <source>&amp;Открыть...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>&amp;Окна</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>&amp;Отчет с информацией о проекте...	Ctrl+I</source>
        <translation>Project Information &amp;Report...	Ctrl+I</translation>
    </message>
    <message>
        <source>О&amp;тправить по e-mail...</source>
        <translation>Send by &amp;E-mail...</translation>
    </message>
    <message>
        <source>Пр&amp;авка</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>Список &amp;позиций...	Ctrl+I</source>
        <translation>&amp;Position List...	Ctrl+I</translation>
    </message>
    <message>
        <source>По&amp;зиция</source>
        <translation>P&amp;osition</translation>
    </message>
    <message>
        <source>&amp;Открыть...	Shift+O</source>
        <translation>&amp;Open...	Shift+O</translation>
    </message>
    <message>
        <source>&amp;Переименовать...	F2</source>
        <translation>&amp;Rename...	F2</translation>
    </message>
    <message>
        <source>&amp;Вид</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>КЭ-&amp;модель</source>
        <translation>FE &amp;Model</translation>
    </message>
    <message>
        <source>П&amp;рофиль</source>
        <translation>P&amp;rofile</translation>
    </message>
    <message>
        <source>&amp;Новая	Shift+N</source>
        <translation>&amp;New	Shift+N</translation>
    </message>
    <message>
        <source>Распечатать данные плана позиций</source>
        <translation>Print Position Plan Data</translation>
    </message>
    <message>
        <source>Данные плана позиций, создать отчет</source>
        <translation>Position Plan Data, Create Report</translation>
    </message>
    <message>
        <source>&amp;Найти...	Ctrl+Shift+F</source>
        <translation>&amp;Find...	Ctrl+Shift+F</translation>
    </message>
    <message>
        <source>&amp;Документ</source>
        <translation>&amp;Document</translation>
    </message>
</context>
<context>
    <name>Convert</name>
    <message>
        <source>Папка %1 заблокирована процессом, который уже завершён (%2).
Снять эту блокировку и заблокировать папку для себя?</source>
        <translation>The folder %1 is locked by a process that has already ended (%2).
Release this lock and lock the folder for yourself?</translation>
    </message>
    <message>
        <source>Папка %1 заблокирована: %2.</source>
        <translation>The folder %1 is locked: %2.</translation>
    </message>
    <message>
        <source>Папка %1 не может принять данные из папки %2.</source>
        <translation>The folder %1 cannot take the data of the folder %2.</translation>
    </message>
</context>
<context>
    <name>CopyFemPosDlg</name>
    <message>
        <source>Копировать модели</source>
        <translation>Copy Models</translation>
    </message>
    <message>
        <source>Объем:</source>
        <translation>Scope:</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>В&amp;се</source>
        <translation>&amp;All</translation>
    </message>
    <message>
        <source>&amp;Ввод</source>
        <translation>&amp;Input</translation>
    </message>
</context>
<context>
    <name>CopyPosDlg</name>
    <message>
        <source>Копировать позиции</source>
        <translation>Copy Positions</translation>
    </message>
</context>
<context>
    <name>Dirprjdc</name>
    <message>
        <source>&amp;Актуализировать	F5</source>
        <translation>&amp;Update	F5</translation>
    </message>
</context>
<context>
    <name>Dossier</name>
    <message>
        <source>Проект %1 (%2) скопирован в %3 (%4).</source>
        <translation>The project %1 (%2) was copied to %3 (%4).</translation>
    </message>
</context>
<context>
    <name>FemCommandLine</name>
    <message>
        <source>Секция &quot;%1&quot; или запись &quot;%2&quot; в qv.ini не найдены</source>
        <translation>The section &quot;%1&quot; or the entry &quot;%2&quot; was not found in qv.ini</translation>
    </message>
</context>
<context>
    <name>FemLibrary</name>
    <message>
        <source>Модель</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Узлы</source>
        <translation>Nodes</translation>
    </message>
    <message>
        <source>Элементы</source>
        <translation>Elements</translation>
    </message>
    <message>
        <source>Расчёт</source>
        <translation>Calculation</translation>
    </message>
    <message>
        <source>Новая</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Ввод</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Рассчитана</source>
        <translation>Calculated</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>FemUi</name>
    <message>
        <source>Копирование модели %1 с результатами...</source>
        <translation>Copying the model %1 with its results...</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Копирование</source>
        <translation>Copying</translation>
    </message>
</context>
<context>
    <name>Fmdeldlg</name>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Только &amp;результаты</source>
        <translation>&amp;Results only</translation>
    </message>
    <message>
        <source>&amp;Все</source>
        <translation>&amp;All</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>KonfDialog</name>
    <message>
        <source>Группы изменяются командами группы, не здесь.</source>
        <translation>Groups are changed with the group commands, not here.</translation>
    </message>
    <message>
        <source>Недопустимое имя: [%1] %2</source>
        <translation>Invalid name: [%1] %2</translation>
    </message>
    <message>
        <source>Недопустимое значение: %1</source>
        <translation>Invalid value: %1</translation>
    </message>
    <message>
        <source>Выбор папки</source>
        <translation>Choose Folder</translation>
    </message>
    <message>
        <source>Общая конфигурация</source>
        <translation>Shared Configuration</translation>
    </message>
    <message>
        <source>Файл dossier.ini не найден.</source>
        <translation>The file dossier.ini was not found.</translation>
    </message>
    <message>
        <source>Папка с DOSSIER.HLP не найдена.</source>
        <translation>The folder with DOSSIER.HLP was not found.</translation>
    </message>
    <message>
        <source>Папка установки:</source>
        <translation>Installation folder:</translation>
    </message>
    <message>
        <source>Папка настроек (dossier.ini):</source>
        <translation>Settings folder (dossier.ini):</translation>
    </message>
    <message>
        <source>Папка справки:</source>
        <translation>Help folder:</translation>
    </message>
    <message>
        <source>Папки</source>
        <translation>Folders</translation>
    </message>
    <message>
        <source>Программы</source>
        <translation>Programs</translation>
    </message>
    <message>
        <source>Группы</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Пути</source>
        <translation>Paths</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Раздел</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>Ключ</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Значение</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Создать...</source>
        <translation>New...</translation>
    </message>
    <message>
        <source>Удалить...</source>
        <translation>Delete...</translation>
    </message>
    <message>
        <source>Где папки, которые общие файлы называют путями Windows, находятся на этом компьютере (например, P:\Projekte → /mnt/projekte).</source>
        <translation>Where on this computer the folders are that the shared files name by Windows paths (for example, P:\Projekte → /mnt/projekte).</translation>
    </message>
    <message>
        <source>Путь Windows</source>
        <translation>Windows path</translation>
    </message>
    <message>
        <source>Папка на этом компьютере</source>
        <translation>Folder on this computer</translation>
    </message>
    <message>
        <source>Пути, строка %1: «%2» — не путь Windows (P:\папка или \\сервер\ресурс).</source>
        <translation>Paths, row %1: &quot;%2&quot; is not a Windows path (P:\folder or \\server\share).</translation>
    </message>
    <message>
        <source>Пути, строка %1: папку на этом компьютере для %2 задайте полным путём.</source>
        <translation>Paths, row %1: give the folder on this computer for %2 as a full path.</translation>
    </message>
</context>
<context>
    <name>LockDialog</name>
    <message>
        <source>работает (эта программа)</source>
        <translation>running (this program)</translation>
    </message>
    <message>
        <source>работает</source>
        <translation>running</translation>
    </message>
    <message>
        <source>осталась (процесс завершён)</source>
        <translation>left over (process ended)</translation>
    </message>
    <message>
        <source>на другом компьютере</source>
        <translation>on another computer</translation>
    </message>
    <message>
        <source>проект</source>
        <translation>project</translation>
    </message>
    <message>
        <source>раздел</source>
        <translation>section</translation>
    </message>
    <message>
        <source>запись списка позиций</source>
        <translation>position list entry</translation>
    </message>
    <message>
        <source>позиция</source>
        <translation>position</translation>
    </message>
    <message>
        <source>открыт в окне</source>
        <translation>open in a window</translation>
    </message>
    <message>
        <source>Блокировки</source>
        <translation>Locks</translation>
    </message>
    <message>
        <source>Все проекты группы</source>
        <translation>All projects of the group</translation>
    </message>
    <message>
        <source>Что</source>
        <translation>What</translation>
    </message>
    <message>
        <source>Вид</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Компьютер</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>Процесс</source>
        <translation>Process</translation>
    </message>
    <message>
        <source>Начало</source>
        <translation>Since</translation>
    </message>
    <message>
        <source>Возраст</source>
        <translation>Age</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Снять блокировку...</source>
        <translation>Release Lock...</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Группа %1</source>
        <translation>Group %1</translation>
    </message>
    <message>
        <source>Проект %1 (%2)</source>
        <translation>Project %1 (%2)</translation>
    </message>
    <message>
        <source>: блокировок нет</source>
        <translation>: no locks</translation>
    </message>
    <message>
        <source>Выберите блокировку в списке.</source>
        <translation>Select a lock in the list.</translation>
    </message>
    <message>
        <source>Процесс, который её поставил, завершён: блокировку можно снять.</source>
        <translation>The process that set it has ended: the lock can be released.</translation>
    </message>
    <message>
        <source>Держит программа на компьютере %1: снять можно только после предупреждения.</source>
        <translation>Held by a program on the computer %1: it can only be released after a warning.</translation>
    </message>
    <message>
        <source>Блокировка не снята: %1.</source>
        <translation>The lock was not released: %1.</translation>
    </message>
</context>
<context>
    <name>LockView</name>
    <message>
        <source>время неизвестно</source>
        <translation>time unknown</translation>
    </message>
    <message>
        <source>%1 с</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 мин</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 ч %2 мин</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 дн %2 ч</source>
        <translation>%1 d %2 h</translation>
    </message>
    <message>
        <source>проект %1</source>
        <translation>project %1</translation>
    </message>
    <message>
        <source>раздел %1 проекта %2</source>
        <translation>section %1 of project %2</translation>
    </message>
    <message>
        <source>список позиций раздела %1 проекта %2</source>
        <translation>the position list of section %1 of project %2</translation>
    </message>
    <message>
        <source>позиция %1 (раздел %2 проекта %3)</source>
        <translation>position %1 (section %2 of project %3)</translation>
    </message>
    <message>
        <source>окно проекта %1</source>
        <translation>the window of project %1</translation>
    </message>
    <message>
        <source>окно раздела %1 проекта %2</source>
        <translation>the window of section %1 of project %2</translation>
    </message>
    <message>
        <source> (эта программа)</source>
        <translation> (this program)</translation>
    </message>
</context>
<context>
    <name>MainProjPage</name>
    <message>
        <source>Название</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Исполнитель</source>
        <translation>Engineer</translation>
    </message>
    <message>
        <source>Описание проекта</source>
        <translation>Project Description</translation>
    </message>
    <message>
        <source>Код 1</source>
        <translation>Code 1</translation>
    </message>
    <message>
        <source>Код 2</source>
        <translation>Code 2</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Архитектор</source>
        <translation>Architect</translation>
    </message>
    <message>
        <source>Застройщик</source>
        <translation>Developer</translation>
    </message>
    <message>
        <source>Сноска в документах</source>
        <translation>Document Footer</translation>
    </message>
</context>
<context>
    <name>Mainfrm</name>
    <message>
        <source>Открыть Viewer</source>
        <translation type="vanished">Open Viewer</translation>
    </message>
    <message>
        <source>&lt;b&gt;Менеджер проектов DOSSIER&lt;/b&gt;&lt;br&gt;Версия %1&lt;br&gt;&lt;br&gt;Проекты, группы и разделы проектов пакета программ.</source>
        <translation>&lt;b&gt;DOSSIER Project Manager&lt;/b&gt;&lt;br&gt;Version %1&lt;br&gt;&lt;br&gt;Projects, groups and project sections of the program suite.</translation>
    </message>
    <message>
        <source>Последние проекты</source>
        <translation>Recent Projects</translation>
    </message>
</context>
<context>
    <name>Mainprdoc</name>
    <message>
        <source>Проект</source>
        <translation type="vanished">Project</translation>
    </message>
    <message>
        <source>Группа</source>
        <translation type="vanished">Group</translation>
    </message>
    <message>
        <source>Название</source>
        <translation type="vanished">Title</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation type="vanished">Folder</translation>
    </message>
    <message>
        <source>Исполнитель</source>
        <translation type="vanished">Engineer</translation>
    </message>
    <message>
        <source>Описание проекта</source>
        <translation type="vanished">Project Description</translation>
    </message>
    <message>
        <source>Код 1</source>
        <translation type="vanished">Code 1</translation>
    </message>
    <message>
        <source>Код 2</source>
        <translation type="vanished">Code 2</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation type="vanished">Date</translation>
    </message>
    <message>
        <source>Архитектор</source>
        <translation type="vanished">Architect</translation>
    </message>
    <message>
        <source>Застройщик</source>
        <translation type="vanished">Developer</translation>
    </message>
    <message>
        <source>Сноска в документах</source>
        <translation type="vanished">Document Footer</translation>
    </message>
</context>
<context>
    <name>MountedDrives</name>
    <message>
        <source>Файловая система (/)</source>
        <translation>File system (/)</translation>
    </message>
    <message>
        <source>Домашняя папка (%1)</source>
        <translation>Home folder (%1)</translation>
    </message>
</context>
<context>
    <name>OpenAsDlg</name>
    <message>
        <source>Открыть как</source>
        <translation>Open As</translation>
    </message>
    <message>
        <source>Конвертировать</source>
        <translation>Convert</translation>
    </message>
    <message>
        <source>Менеджер проектов не может однозначно определить тип проекта. Выберите, пожалуйста, подходящий раздел.</source>
        <translation>The Project Manager cannot tell the type of the project for certain. Please choose the fitting section.</translation>
    </message>
    <message>
        <source>Какой проект в папке</source>
        <translation>Which project is in the folder</translation>
    </message>
    <message>
        <source>&amp;Конвертировать</source>
        <translation>&amp;Convert</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>OpenProject</name>
    <message>
        <source>Открыть проект</source>
        <translation>Open Project</translation>
    </message>
    <message>
        <source>&amp;Конвертировать...</source>
        <translation>&amp;Convert...</translation>
    </message>
    <message>
        <source>Группы</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>PathMapping</name>
    <message>
        <source>нет соответствия пути</source>
        <translation>no path mapping</translation>
    </message>
</context>
<context>
    <name>PosDuplDlg</name>
    <message>
        <source>Создать копию</source>
        <translation>Duplicate</translation>
    </message>
    <message>
        <source>Копию для</source>
        <translation>Duplicate of</translation>
    </message>
    <message>
        <source>Новое обозначение</source>
        <translation>New designation</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>PosOverriteDlg</name>
    <message>
        <source>Позиция уже существует</source>
        <translation>Position Already Exists</translation>
    </message>
    <message>
        <source>Проект:</source>
        <translation>Project:</translation>
    </message>
    <message>
        <source>Позиция:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>&amp;Да</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Все</source>
        <translation>Yes to &amp;All</translation>
    </message>
    <message>
        <source>&amp;Нет</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>&amp;Отменить</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>PosProp8</name>
    <message>
        <source>Переименовать позицию %s</source>
        <translation>Rename Position %s</translation>
    </message>
    <message>
        <source>В данный момент с позицией работает %s! Попробуйте попозже.</source>
        <translation>%s is working with the position right now! Try again later.</translation>
    </message>
</context>
<context>
    <name>ContentDlg</name>
    <message>
        <source>Содержание</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>Вывод</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>&amp;Вставить</source>
        <translation>&amp;Insert</translation>
    </message>
    <message>
        <source>&amp;Добавить</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>в&amp;кл/выкл</source>
        <translation>o&amp;n/off</translation>
    </message>
    <message>
        <source>вкл. все</source>
        <translation>all on</translation>
    </message>
    <message>
        <source>выкл. все</source>
        <translation>all off</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Доп. строки</source>
        <translation>Extra lines</translation>
    </message>
    <message>
        <source>Вывод строк</source>
        <translation>Lines printed</translation>
    </message>
</context>
<context>
    <name>PosProp8Dlg</name>
    <message>
        <source>Новое обозначение позиции</source>
        <translation>New position designation</translation>
    </message>
    <message>
        <source>Нач. стр.</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Название позиции</source>
        <translation>Position title</translation>
    </message>
    <message>
        <source>О&amp;тменить</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Помощь</source>
        <translation>&amp;Help</translation>
    </message>
</context>
<context>
    <name>ProjectArchive</name>
    <message>
        <source>%1 КБ</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 МБ</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 ГБ</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>Нет права записи в папку %1.</source>
        <translation>No permission to write to the folder %1.</translation>
    </message>
</context>
<context>
    <name>ProjectBrowser</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>ProjectDialogs</name>
    <message>
        <source>Проект %1 в группе %2 не найден.</source>
        <translation>The project %1 was not found in the group %2.</translation>
    </message>
    <message>
        <source>Копировать проект %1</source>
        <translation>Copy Project %1</translation>
    </message>
    <message>
        <source>В &amp;группу:</source>
        <translation>To &amp;group:</translation>
    </message>
    <message>
        <source>&amp;Имя копии:</source>
        <translation>&amp;Name of the copy:</translation>
    </message>
    <message>
        <source>Копирую проект %1 ...</source>
        <translation>Copying the project %1 ...</translation>
    </message>
    <message>
        <source>Прервать</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Проект %1 не скопирован.
%2</source>
        <translation>The project %1 was not copied.
%2</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Весь &amp;проект %1</source>
        <translation>The whole &amp;project %1</translation>
    </message>
    <message>
        <source>Только &amp;раздел «%1»</source>
        <translation>Only the &amp;section &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Удалить проект %1 группы %2 со всеми его разделами?
Данные будут удалены безвозвратно.</source>
        <translation>Delete the project %1 of the group %2 with all its sections?
The data will be deleted for good.</translation>
    </message>
    <message>
        <source>Удалить раздел «%1» проекта %2 группы %3?
Данные раздела будут удалены безвозвратно.</source>
        <translation>Delete the section &quot;%1&quot; of the project %2 of the group %3?
The section&apos;s data will be deleted for good.</translation>
    </message>
    <message>
        <source>Не удалось удалить %1. Возможно, с ним сейчас работает другая программа.</source>
        <translation>%1 could not be deleted. Another program may be working with it right now.</translation>
    </message>
    <message>
        <source>проект </source>
        <translation>the project </translation>
    </message>
    <message>
        <source>Новая группа проектов</source>
        <translation>New Project Group</translation>
    </message>
    <message>
        <source>&amp;Имя группы:</source>
        <translation>Group &amp;name:</translation>
    </message>
    <message>
        <source>&amp;Папка:</source>
        <translation>&amp;Folder:</translation>
    </message>
    <message>
        <source>&amp;Описание:</source>
        <translation>&amp;Description:</translation>
    </message>
    <message>
        <source>Папка группы</source>
        <translation>Group Folder</translation>
    </message>
    <message>
        <source>Группа не создана.
%1</source>
        <translation>The group was not created.
%1</translation>
    </message>
    <message>
        <source>Нет зарегистрированных групп.</source>
        <translation>There are no registered groups.</translation>
    </message>
    <message>
        <source>Удалить группу из списка</source>
        <translation>Remove Group from the List</translation>
    </message>
    <message>
        <source>Группа удаляется только из списка; её папка и проекты остаются.</source>
        <translation>The group is only removed from the list; its folder and projects stay.</translation>
    </message>
    <message>
        <source>Удалить группу %1 из списка групп?</source>
        <translation>Remove the group %1 from the list of groups?</translation>
    </message>
</context>
<context>
    <name>ProjectInfoDialog</name>
    <message>
        <source>Новый проект</source>
        <translation>New Project</translation>
    </message>
    <message>
        <source>Информация о проекте</source>
        <translation>Project Information</translation>
    </message>
    <message>
        <source>&amp;Группа:</source>
        <translation>&amp;Group:</translation>
    </message>
    <message>
        <source>&amp;Имя проекта:</source>
        <translation>Project &amp;name:</translation>
    </message>
    <message>
        <source>&amp;Название:</source>
        <translation>&amp;Title:</translation>
    </message>
    <message>
        <source>Код &amp;1:</source>
        <translation>Code &amp;1:</translation>
    </message>
    <message>
        <source>Код &amp;2:</source>
        <translation>Code &amp;2:</translation>
    </message>
    <message>
        <source>&amp;Исполнитель:</source>
        <translation>&amp;Engineer:</translation>
    </message>
    <message>
        <source>&amp;Дата:</source>
        <translation>&amp;Date:</translation>
    </message>
    <message>
        <source>&amp;Сноска в документах:</source>
        <translation>Document &amp;footer:</translation>
    </message>
    <message>
        <source>Разделы</source>
        <translation>Sections</translation>
    </message>
    <message>
        <source>Описание проекта</source>
        <translation>Project Description</translation>
    </message>
    <message>
        <source>Архитектор</source>
        <translation>Architect</translation>
    </message>
    <message>
        <source>Застройщик</source>
        <translation>Developer</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Шаблоны</source>
        <translation>Templates</translation>
    </message>
    <message>
        <source>&amp;Шаблон:</source>
        <translation>Te&amp;mplate:</translation>
    </message>
</context>
<context>
    <name>ProjectServices</name>
    <message>
        <source>Название</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Код 1</source>
        <translation>Code 1</translation>
    </message>
    <message>
        <source>Код 2</source>
        <translation>Code 2</translation>
    </message>
    <message>
        <source>Исполнитель</source>
        <translation>Engineer</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Сноска в документах</source>
        <translation>Document Footer</translation>
    </message>
    <message>
        <source>Строка описания длиннее %1 символов.</source>
        <translation>A line of the description is longer than %1 characters.</translation>
    </message>
    <message>
        <source>Не удалось записать %1.</source>
        <translation>%1 could not be written.</translation>
    </message>
    <message>
        <source>Не удалось создать папку %1.</source>
        <translation>The folder %1 could not be created.</translation>
    </message>
    <message>
        <source>Не удалось создать файл %1.</source>
        <translation>The file %1 could not be created.</translation>
    </message>
    <message>
        <source>Имя папки %1 записано не в UTF-8: изменить её может только копия с новым именем.</source>
        <translation>The name of the folder %1 is not written in UTF-8: only a copy under a new name can change it.</translation>
    </message>
    <message>
        <source>Проект %1 в группе %2 не найден.</source>
        <translation>The project %1 was not found in the group %2.</translation>
    </message>
    <message>
        <source>Раздел %1 заблокирован процессом, который уже завершён (%2).
Снять эту блокировку и заблокировать раздел для себя?</source>
        <translation>The section %1 is locked by a process that has already ended (%2).
Release this lock and lock the section for yourself?</translation>
    </message>
    <message>
        <source>Имя не задано.</source>
        <translation>No name given.</translation>
    </message>
    <message>
        <source>Имя длиннее %1 символов.</source>
        <translation>The name is longer than %1 characters.</translation>
    </message>
    <message>
        <source>Имя «%1» недопустимо.</source>
        <translation>The name &quot;%1&quot; is not allowed.</translation>
    </message>
    <message>
        <source>Имя не может начинаться или кончаться пробелом, а также кончаться точкой.</source>
        <translation>A name cannot begin or end with a space, nor end with a dot.</translation>
    </message>
    <message>
        <source>Имя содержит недопустимый символ «%1».</source>
        <translation>The name contains the invalid character &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Имя длиннее %1 байт, которые принимает файловая система.</source>
        <translation>The name is longer than the %1 bytes the file system accepts.</translation>
    </message>
    <message>
        <source>Имя «%1» недопустимо для группы.</source>
        <translation>The name &quot;%1&quot; is not allowed for a group.</translation>
    </message>
    <message>
        <source>Файл %1 не найден.</source>
        <translation>The file %1 was not found.</translation>
    </message>
    <message>
        <source>Недопустимое имя проекта «%1»: %2</source>
        <translation>Invalid project name &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Группа %1 не найдена.</source>
        <translation>The group %1 was not found.</translation>
    </message>
    <message>
        <source>Папка группы %1 не найдена.</source>
        <translation>The folder of the group %1 was not found.</translation>
    </message>
    <message>
        <source>Путь %1 длиннее, чем принимает файловая система.</source>
        <translation>The path %1 is longer than the file system accepts.</translation>
    </message>
    <message>
        <source>Проект %1 уже есть в группе %2.</source>
        <translation>The project %1 already exists in the group %2.</translation>
    </message>
    <message>
        <source>Папка %1 уже существует.</source>
        <translation>The folder %1 already exists.</translation>
    </message>
    <message>
        <source>Папка группы должна быть задана полным путём короче %1 символов.</source>
        <translation>The group folder must be given as a full path shorter than %1 characters.</translation>
    </message>
    <message>
        <source>Описание группы длиннее %1 символов.</source>
        <translation>The group description is longer than %1 characters.</translation>
    </message>
    <message>
        <source>Группа %1 уже есть.</source>
        <translation>The group %1 already exists.</translation>
    </message>
    <message>
        <source>Папка %1 уже зарегистрирована как группа %2.</source>
        <translation>The folder %1 is already registered as the group %2.</translation>
    </message>
    <message>
        <source>Папка %1 уже принадлежит группе %2.</source>
        <translation>The folder %1 already belongs to the group %2.</translation>
    </message>
    <message>
        <source>В папке %1 нет файла группы.</source>
        <translation>The folder %1 holds no group file.</translation>
    </message>
    <message>
        <source>Группа %1 уже есть (папка %2).</source>
        <translation>The group %1 already exists (folder %2).</translation>
    </message>
    <message>
        <source>Группа %1 не зарегистрирована.</source>
        <translation>The group %1 is not registered.</translation>
    </message>
    <message>
        <source>Проект нельзя копировать в свою же папку.</source>
        <translation>A project cannot be copied into its own folder.</translation>
    </message>
    <message>
        <source>Не удалось создать папку в %1.</source>
        <translation>No folder could be created in %1.</translation>
    </message>
    <message>
        <source>Не удалось скопировать %1.</source>
        <translation>%1 could not be copied.</translation>
    </message>
    <message>
        <source>Копирование прервано.</source>
        <translation>Copying was aborted.</translation>
    </message>
    <message>
        <source>Не удалось создать папку %1: %2</source>
        <translation>The folder %1 could not be created: %2</translation>
    </message>
    <message>
        <source>Не удалось создать рабочую папку в %1.</source>
        <translation>No working folder could be created in %1.</translation>
    </message>
    <message>
        <source>Недопустимое имя проекта «%1».</source>
        <translation>Invalid project name &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Тип раздела %1 неизвестен.</source>
        <translation>The section type %1 is unknown.</translation>
    </message>
    <message>
        <source>Нет ничего для замены.</source>
        <translation>There is nothing to replace.</translation>
    </message>
    <message>
        <source>Папка %1 заблокирована: %2.</source>
        <translation>The folder %1 is locked: %2.</translation>
    </message>
    <message>
        <source>Не удалось заменить %1</source>
        <translation>%1 could not be replaced</translation>
    </message>
    <message>
        <source>Не удалось создать папку %1</source>
        <translation>The folder %1 could not be created</translation>
    </message>
</context>
<context>
    <name>ProjectTree</name>
    <message>
        <source>Раздел проекта %1</source>
        <translation>Project section %1</translation>
    </message>
    <message>
        <source>Папка %1</source>
        <translation>Folder %1</translation>
    </message>
    <message>
        <source>Похоже на данные раздела %1, но без проекта</source>
        <translation>Looks like data of the section %1, but without a project</translation>
    </message>
    <message>
        <source>Группа %1 %2</source>
        <translation>Group %1 %2</translation>
    </message>
    <message>
        <source>Незарегистрированная группа %1 (%2)</source>
        <translation>Unregistered group %1 (%2)</translation>
    </message>
    <message>
        <source>Диски</source>
        <translation>Drives</translation>
    </message>
    <message>
        <source>Жесткие и сетевые диски, дискеты</source>
        <translation>Hard disks, network drives and removable media</translation>
    </message>
    <message>
        <source>Диск </source>
        <translation>Drive </translation>
    </message>
    <message>
        <source>Папка %s недоступна.
Возможно не вставлена дискета, недоступна сеть или сервер.</source>
        <translation>The folder %s cannot be reached.
The medium may not be inserted, or the network or server may be down.</translation>
    </message>
    <message>
        <source>Менеджер проектов</source>
        <translation>Project Manager</translation>
    </message>
    <message>
        <source>Файл qv.ini не найден.</source>
        <translation>The file qv.ini was not found.</translation>
    </message>
</context>
<context>
    <name>Protokoll</name>
    <message>
        <source>нет принтера</source>
        <translation>no printer</translation>
    </message>
</context>
<context>
    <name>QtConvertUi</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>QtMessagePresenter</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Повтор</source>
        <translation>Retry</translation>
    </message>
</context>
<context>
    <name>RenameDlg</name>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Новое имя:</source>
        <translation>New name:</translation>
    </message>
</context>
<context>
    <name>ReportDialogs</name>
    <message>
        <source>обычная</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>важная</source>
        <translation>important</translation>
    </message>
    <message>
        <source>очень важная</source>
        <translation>very important</translation>
    </message>
    <message>
        <source>Вывод: </source>
        <translation>Output: </translation>
    </message>
    <message>
        <source>&amp;Документ:</source>
        <translation>&amp;Document:</translation>
    </message>
    <message>
        <source>&amp;Краткое имя:</source>
        <translation>&amp;Short name:</translation>
    </message>
    <message>
        <source>Проект:</source>
        <translation>Project:</translation>
    </message>
    <message>
        <source>Устройство</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>&amp;Принтер</source>
        <translation>&amp;Printer</translation>
    </message>
    <message>
        <source>Про&amp;смотр (PDF)</source>
        <translation>Pre&amp;view (PDF)</translation>
    </message>
    <message>
        <source>Документ (.do&amp;cx)</source>
        <translation>Document (.do&amp;cx)</translation>
    </message>
    <message>
        <source>(нет принтера: отчёт сохраняется в PDF)</source>
        <translation>(no printer: the report is saved as a PDF)</translation>
    </message>
    <message>
        <source>К&amp;опий:</source>
        <translation>C&amp;opies:</translation>
    </message>
    <message>
        <source>&amp;Важность:</source>
        <translation>&amp;Priority:</translation>
    </message>
    <message>
        <source>Пе&amp;рвая страница:</source>
        <translation>&amp;First page:</translation>
    </message>
    <message>
        <source>&amp;Текущая дата</source>
        <translation>C&amp;urrent date</translation>
    </message>
    <message>
        <source>Дата:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>&amp;Интервал строк:</source>
        <translation>&amp;Line spacing:</translation>
    </message>
    <message>
        <source>&amp;Бумага:</source>
        <translation>P&amp;aper:</translation>
    </message>
    <message>
        <source>Сохранение</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отдельный &amp;документ</source>
        <translation>Separate &amp;document</translation>
    </message>
    <message>
        <source>В под&amp;борку</source>
        <translation>Into a co&amp;llection</translation>
    </message>
    <message>
        <source>В &amp;досье проекта</source>
        <translation>In the project do&amp;ssier</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Раздел</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>Документ / позиция</source>
        <translation>Document / position</translation>
    </message>
    <message>
        <source>Вывод</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>Важность</source>
        <translation>Priority</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>&amp;Открыть</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;Удалить</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>&amp;Папка</source>
        <translation>&amp;Folder</translation>
    </message>
    <message>
        <source>&amp;Закрыть</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Создание протокола: </source>
        <translation>Creating the report: </translation>
    </message>
</context>
<context>
    <name>SearchDialog</name>
    <message>
        <source>Проект</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>Код 1</source>
        <translation>Code 1</translation>
    </message>
    <message>
        <source>Код 2</source>
        <translation>Code 2</translation>
    </message>
    <message>
        <source>Исполнитель</source>
        <translation>Engineer</translation>
    </message>
    <message>
        <source>Программа</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Страница</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Архитектор</source>
        <translation>Architect</translation>
    </message>
    <message>
        <source>Застройщик</source>
        <translation>Client</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>&amp;Искать:</source>
        <translation>&amp;Search for:</translation>
    </message>
    <message>
        <source>имя, название, программа, страница ...</source>
        <translation>name, title, program, page ...</translation>
    </message>
    <message>
        <source>&amp;Найти</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>Группа</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Раздел</source>
        <translation>Section</translation>
    </message>
    <message>
        <source>Элемент</source>
        <translation>Item</translation>
    </message>
    <message>
        <source>Поле</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>&amp;Открыть</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Поиск...</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>Поиск... найдено: %1</source>
        <translation>Searching... found: %1</translation>
    </message>
    <message>
        <source>Поиск невозможен: %1</source>
        <translation>Cannot search: %1</translation>
    </message>
    <message>
        <source>Ничего не найдено.</source>
        <translation>Nothing found.</translation>
    </message>
    <message>
        <source>Найдено: %1, показаны первые %2; уточните текст.</source>
        <translation>Found: %1, the first %2 are shown; narrow the text down.</translation>
    </message>
    <message>
        <source>Найдено: %1</source>
        <translation>Found: %1</translation>
    </message>
    <message>
        <source>   Недоступны: %1</source>
        <translation>   Unreachable: %1</translation>
    </message>
</context>
<context>
    <name>SectionTemplate</name>
    <message>
        <source>Менеджер проектов не может однозначно определить тип проекта.</source>
        <translation>The Project Manager cannot tell the type of the project for certain.</translation>
    </message>
</context>
<context>
    <name>SectionTypes</name>
    <message>
        <source>ВЕЛТРА</source>
        <translation>VELTRA</translation>
    </message>
    <message>
        <source>ВЕЛТРА 7</source>
        <translation>VELTRA 7</translation>
    </message>
    <message>
        <source>КЭМ</source>
        <translation>FEM</translation>
    </message>
    <message>
        <source>Документы</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>Проект</source>
        <translation>Project</translation>
    </message>
</context>
<context>
    <name>SortType</name>
    <message>
        <source>Сортировать</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>Сортировать по</source>
        <translation>Sort by</translation>
    </message>
    <message>
        <source>обозначению, алфавитно-&amp;цифровая 
(например: &apos;A2&apos; , &apos;A10&apos; , &apos;B1&apos;)</source>
        <translation>designation, alpha&amp;numeric 
(for example: &apos;A2&apos; , &apos;A10&apos; , &apos;B1&apos;)</translation>
    </message>
    <message>
        <source>обозначению, по &amp;алфавиту
(например: &apos;A10&apos; , &apos;A2&apos; , &apos;B1&apos;)</source>
        <translation>designation, &amp;alphabetical
(for example: &apos;A10&apos; , &apos;A2&apos; , &apos;B1&apos;)</translation>
    </message>
    <message>
        <source>&amp;номеру страницы</source>
        <translation>&amp;page number</translation>
    </message>
    <message>
        <source>&amp;дате</source>
        <translation>&amp;date</translation>
    </message>
    <message>
        <source>Порядок</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>&amp;прямой (по увеличению)</source>
        <translation>&amp;ascending</translation>
    </message>
    <message>
        <source>&amp;обратный (по уменьшению)</source>
        <translation>&amp;descending</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Позиция "%1" не может иметь строк комментария: её имя не может быть именем записи в content.ini.</source>
        <translation>Position "%1" cannot have comment lines: its name cannot be the name of an entry in content.ini.</translation>
    </message>
    <message>
        <source>Архив %1 не сохранён: при проверке он прочитан не так, как был упакован.
%2

Прежний архив остался без изменений.</source>
        <translation>Archive %1 was not saved: when checked it read back differently from how it was packed.
%2

The previous archive is unchanged.</translation>
    </message>
    <message>
        <source>Все файлы (*.*)|*.*||</source>
        <translation>All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source>Принтер недоступен (%1).
Отчёт сохранён в файле:
%2</source>
        <translation>The printer is not available (%1).
The report was saved in the file:
%2</translation>
    </message>
    <message>
        <source>Для PDF-файлов не назначена программа просмотра (%1).
Отчёт сохранён в файле:
%2</source>
        <translation>No viewer is set for PDF files (%1).
The report was saved in the file:
%2</translation>
    </message>
    <message>
        <source>В план позиций не вошли позиции, данные которых нельзя прочитать:
%1</source>
        <translation>The position plan leaves out the positions whose data cannot be read:
%1</translation>
    </message>
    <message>
        <source>Найти проекты и позиции во всех группах по имени, названию или тексту
Найти</source>
        <translation>Find projects and positions in every group by name, title or text
Find</translation>
    </message>
    <message>
        <source>
FEM
FEM Projekt


FEM.Document
FEM Document</source>
        <translation>
FEM
FEM Projekt


FEM.Document
FEM Document</translation>
    </message>
    <message>
        <source>Программа %1 не может быть выполнена. 
Проверьте общий конфигурационный файл и наличие программ.</source>
        <translation>The program %1 cannot be run. 
Check the shared configuration file and whether the programs are installed.</translation>
    </message>
    <message>
        <source>Новое имя не задано:
Имя позиции %1 не является корректным DOS-именем.</source>
        <translation>No new name was set:
The position name %1 is not a valid DOS name.</translation>
    </message>
    <message>
        <source>Секция &quot;%1&quot;
или запись &quot;%2&quot;
в общем конфигурационном файле не найдены
или необходимые файлы отсутствуют в указанной папке.</source>
        <translation>The section &quot;%1&quot;
or the entry &quot;%2&quot;
was not found in the shared configuration file,
or the files it needs are missing from the folder it names.</translation>
    </message>
    <message>
        <source>Новое имя не задано:
Позиция %1 заблокирована.</source>
        <translation>No new name was set:
The position %1 is locked.</translation>
    </message>
    <message>
        <source>Новое имя не задано:
Позиция %1 уже существует.</source>
        <translation>No new name was set:
The position %1 already exists.</translation>
    </message>
    <message>
        <source>Заблокированную позицию %1 нельзя удалить</source>
        <translation>The locked position %1 cannot be deleted</translation>
    </message>
    <message>
        <source>Позицию %s
не удалось скопировать из %s в %s.</source>
        <translation>The position %s
could not be copied from %s to %s.</translation>
    </message>
    <message>
        <source>Удаление позиции ...</source>
        <translation>Deleting position ...</translation>
    </message>
    <message>
        <source>Перемещение или копирование внутри одного и того же проекта невозможно.</source>
        <translation>A position cannot be moved or copied within the same project.</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить ВСЕ данные из этого раздела проекта %1?</source>
        <translation>Are you sure you want to delete ALL data from this section of the project %1?</translation>
    </message>
    <message>
        <source>Копирование...</source>
        <translation>Copying...</translation>
    </message>
    <message>
        <source>Невозможно переписать позицию %1,
так как эта позиция заблокирована.
Копирование позиции прерывается.</source>
        <translation>The position %1 cannot be overwritten
because it is locked.
Copying the position is cancelled.</translation>
    </message>
    <message>
        <source>Нет доступа к папке или группе %1.
Проверьте наличие файла или группы.</source>
        <translation>The folder or group %1 cannot be accessed.
Check that the file or group exists.</translation>
    </message>
    <message>
        <source>%s (%s) : %s</source>
        <translation>%s (%s) : %s</translation>
    </message>
    <message>
        <source>%s (%s) открыт как %s</source>
        <translation>%s (%s) opened as %s</translation>
    </message>
    <message>
        <source>&amp;Сортировка по убыванию</source>
        <translation>&amp;Sort Descending</translation>
    </message>
    <message>
        <source>&amp;Сортировка по возрастанию</source>
        <translation>&amp;Sort Ascending</translation>
    </message>
    <message>
        <source>Переместить из %1 в:</source>
        <translation>Move from %1 to:</translation>
    </message>
    <message>
        <source>Копировать из %1 в:</source>
        <translation>Copy from %1 to:</translation>
    </message>
    <message>
        <source>Переместить</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Невозможно скопировать файл %s
из папки %s
в папку %s.</source>
        <translation>The file %s cannot be copied
from the folder %s
to the folder %s.</translation>
    </message>
    <message>
        <source>Удаление выбранных позиций</source>
        <translation>Deleting the selected positions</translation>
    </message>
    <message>
        <source>Удаление всех позиций в разделе.</source>
        <translation>Deleting all positions in the section.</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить все выбранные позиции в %1?</source>
        <translation>Are you sure you want to delete all selected positions in %1?</translation>
    </message>
    <message>
        <source>Ошибка при удалении проекта %2 в папке %1.</source>
        <translation>An error occurred while deleting the project %2 in the folder %1.</translation>
    </message>
    <message>
        <source>Конвертирование НЕ проведено успешно.</source>
        <translation>The conversion did NOT succeed.</translation>
    </message>
    <message>
        <source>Конвертируй позиции...</source>
        <translation>Converting positions...</translation>
    </message>
    <message>
        <source>В проекте %s (%s)
не найден раздел для
%s.</source>
        <translation>In the project %s (%s)
no section was found for
%s.</translation>
    </message>
    <message>
        <source>Откат: отменить конвертирование позиций...</source>
        <translation>Rollback: undoing the conversion of positions...</translation>
    </message>
    <message>
        <source>В папке %1 найдены файлы
из Drafta-проекта %2.
Устанавливается новый проект, в котором будут находиться эти файлы.</source>
        <translation>The folder %1 contains files
of the Drafta project %2.
A new project is being set up to hold these files.</translation>
    </message>
    <message>
        <source>Готовлю позиции к конвертированию....</source>
        <translation>Preparing positions for conversion....</translation>
    </message>
    <message>
        <source>Создание информации для Менеджера проектов ....</source>
        <translation>Creating information for the Project Manager ....</translation>
    </message>
    <message>
        <source>Файл %1 не найден.
Проверьте общую конфигурацию и права на файл.</source>
        <translation>The file %1 was not found.
Check the shared configuration and the permissions of the file.</translation>
    </message>
    <message>
        <source>Папка с DOSSIER.HLP не найдена.</source>
        <translation>The folder with DOSSIER.HLP was not found.</translation>
    </message>
    <message>
        <source>Ошибка при инициализации раздела КЭМ.</source>
        <translation>The FEM section could not be initialised.</translation>
    </message>
    <message>
        <source>Справка не найдена.
Ни в папке справки (dossier.ini, раздел [Pfade], ключ Hilfe), ни в папке %1 нет руководства пользователя (index.html).</source>
        <translation>The help was not found.
Neither the help folder (dossier.ini, section [Pfade], key Hilfe) nor the folder %1 holds the user guide (index.html).</translation>
    </message>
    <message>
        <source>Не удалось открыть справку в браузере:
%1

Установите веб-браузер и назначьте его браузером по умолчанию или откройте этот файл вручную.</source>
        <translation>The help could not be opened in the browser:
%1

Install a web browser and make it the default browser, or open this file yourself.</translation>
    </message>
    <message>
        <source>%1 не найден.
Проверьте общий конфигурационный файл.</source>
        <translation>%1 was not found.
Check the shared configuration file.</translation>
    </message>
    <message>
        <source>Протокол</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Создание протокола невозможно !</source>
        <translation>The log cannot be created!</translation>
    </message>
    <message>
        <source>Создать новый документ</source>
        <translation>Create a new document</translation>
    </message>
    <message>
        <source>Файл %1 не создан</source>
        <translation>The file %1 was not created</translation>
    </message>
    <message>
        <source>Программу %1 невозможно запустить</source>
        <translation>The program %1 cannot be started</translation>
    </message>
    <message>
        <source>Документ %1 невозможно открыть</source>
        <translation>The document %1 cannot be opened</translation>
    </message>
    <message>
        <source>qv-Projekt

QvProj

.qvp
qv.Projekt
qv-Projekt</source>
        <translation>qv-Projekt

QvProj

.qvp
qv.Projekt
qv-Projekt</translation>
    </message>
    <message>
        <source>%s (%s)</source>
        <translation>%s (%s)</translation>
    </message>
    <message>
        <source>%1 Содержание</source>
        <translation>%1 Contents</translation>
    </message>
    <message>
        <source>



.dsb
qvDossierBackup
qv Dossier backup</source>
        <translation>



.dsb
qvDossierBackup
qv Dossier backup</translation>
    </message>
    <message>
        <source>Информация о проекте</source>
        <translation>Project Information</translation>
    </message>
    <message>
        <source>



.dsp
qvDossierBackupCabFormat
qv Dossier backup</source>
        <translation>



.dsp
qvDossierBackupCabFormat
qv Dossier backup</translation>
    </message>
    <message>
        <source>Название
Дата</source>
        <translation>Name
Date</translation>
    </message>
    <message>
        <source>Предпросмотр недоступен</source>
        <translation>No preview available</translation>
    </message>
    <message>
        <source>Нет предпросмотра для %s</source>
        <translation>No preview for %s</translation>
    </message>
    <message>
        <source>
Документы
Документы


WwDc.Document
Word документ</source>
        <translation>
Documents
Documents


WwDc.Document
Word document</translation>
    </message>
    <message>
        <source>
ВЕЛТРА
Проект ВЕЛТРА


Vt.Document
Veltra документ</source>
        <translation>
VELTRA
VELTRA Project


Vt.Document
Veltra document</translation>
    </message>
    <message>
        <source>Шаблон</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Расширение файла должно быть: %1</source>
        <translation>The file extension must be: %1</translation>
    </message>
    <message>
        <source>Не выбран тип документа!</source>
        <translation>No document type selected!</translation>
    </message>
    <message>
        <source>Не задано имя</source>
        <translation>No name given</translation>
    </message>
    <message>
        <source>Пробелы недопустимы.</source>
        <translation>Spaces are not allowed.</translation>
    </message>
    <message>
        <source>Слишком длинное имя</source>
        <translation>The name is too long</translation>
    </message>
    <message>
        <source>Плохое название папки</source>
        <translation>Invalid folder name</translation>
    </message>
    <message>
        <source>Файл с таким именем уже существует!</source>
        <translation>A file of that name exists already!</translation>
    </message>
    <message>
        <source>Неправильное имя!</source>
        <translation>Invalid name!</translation>
    </message>
    <message>
        <source>Имя файла не должно содержать символы :
 %1</source>
        <translation>The file name must not contain the characters:
 %1</translation>
    </message>
    <message>
        <source>
Sektora
Sektora


Sektora.Document
Данные Sektora</source>
        <translation>
Sektora
Sektora


Sektora.Document
Sektora data</translation>
    </message>
    <message>
        <source>Невозможно запустить Microsoft Word. Если открыт диалог в Microsoft Word, закройте его и попробуйте еще раз</source>
        <translation>Microsoft Word cannot be started. If a dialog is open in Microsoft Word, close it and try again</translation>
    </message>
    <message>
        <source>Ошибка: невозможно запустить Microsoft Word. Возможно, Microsoft Word не инсталлирован на Вашем компьютере</source>
        <translation>Error: Microsoft Word cannot be started. Microsoft Word may not be installed on your computer</translation>
    </message>
    <message>
        <source>Позиция не выбрана.</source>
        <translation>No position selected.</translation>
    </message>
    <message>
        <source>Создать архив проекта
Создать архив</source>
        <translation>Create an archive of the project
Create Archive</translation>
    </message>
    <message>
        <source>Распаковать архив проекта
Открыть архив</source>
        <translation>Unpack a project archive
Open Archive</translation>
    </message>
    <message>
        <source>Создать архив и отправить по e-Mail
Отправить...</source>
        <translation>Create an archive and send it by e-mail
Send...</translation>
    </message>
    <message>
        <source>Переименовать позицию, изменить название  или начальную страницу</source>
        <translation>Rename the position, change its title or first page</translation>
    </message>
    <message>
        <source>Чтобы вызвать помощь. нужно нажать F1.</source>
        <translation>For help, press F1.</translation>
    </message>
    <message>
        <source>Открыть справку по активному окну
Справка</source>
        <translation>Open the help for the active window
Help</translation>
    </message>
    <message>
        <source>Сохранить как архив ...</source>
        <translation>Save as Archive ...</translation>
    </message>
    <message>
        <source>Архивировать текущий раздел (%s)</source>
        <translation>Archive the current section (%s)</translation>
    </message>
    <message>
        <source>CAP</source>
        <translation>CAP</translation>
    </message>
    <message>
        <source>NUM</source>
        <translation>NUM</translation>
    </message>
    <message>
        <source>SCRL</source>
        <translation>SCRL</translation>
    </message>
    <message>
        <source>MOD</source>
        <translation>MOD</translation>
    </message>
    <message>
        <source>Вы хотите преобразовать файл %1 в файл %2.
Данные могут быть потеряны.
Продолжать?</source>
        <translation>You are about to convert the file %1 into the file %2.
Data may be lost.
Continue?</translation>
    </message>
    <message>
        <source>Архив Менеджера проектов (*.dsp)|*.dsp||</source>
        <translation>Project Manager archive (*.dsp)|*.dsp||</translation>
    </message>
    <message>
        <source>Невозможно удалить папку проекта %1 из группы %2.</source>
        <translation>The project folder %1 cannot be removed from the group %2.</translation>
    </message>
    <message>
        <source>Не могу выполнить команду &lt;%1&gt;. Текущая папка &lt;%2&gt;.</source>
        <translation>Cannot run the command &lt;%1&gt;. Current folder &lt;%2&gt;.</translation>
    </message>
    <message>
        <source>Новый Drafta-проект</source>
        <translation>New Drafta project</translation>
    </message>
    <message>
        <source>Новый проект для конвертирования</source>
        <translation>New project for conversion</translation>
    </message>
    <message>
        <source>Не могу найти архиватор. Проверьте конфигурацию!</source>
        <translation>The archiver was not found. Check the configuration!</translation>
    </message>
    <message>
        <source>Папка %s не найдена.</source>
        <translation>The folder %s was not found.</translation>
    </message>
    <message>
        <source>Проект %1 (%2) уже существует.
Имеющийся проект заменяется на заархивированный проект!

Заменить проект?
</source>
        <translation>The project %1 (%2) already exists.
The existing project will be replaced by the archived project!

Replace the project?
</translation>
    </message>
    <message>
        <source>Невозможно удалить проект %1 (%2).</source>
        <translation>The project %1 (%2) cannot be deleted.</translation>
    </message>
    <message>
        <source>Невозможно создать проект %s (%s).
Причина: %s.</source>
        <translation>The project %s (%s) cannot be created.
Reason: %s.</translation>
    </message>
    <message>
        <source>Выберите группу, в которой нужно разархивировать проект</source>
        <translation>Choose the group to unpack the project into</translation>
    </message>
    <message>
        <source>Данные для </source>
        <translation>Data for </translation>
    </message>
    <message>
        <source>%s - %d позиция(и), %d маркировка(и)</source>
        <translation>%s - %d position(s), %d marked</translation>
    </message>
    <message>
        <source>Проект успешно конвертирован в новый проект.
Удалить старые позиции?</source>
        <translation>The project was converted into a new project.
Delete the old positions?</translation>
    </message>
    <message>
        <source>Не выбран раздел!</source>
        <translation>No section selected!</translation>
    </message>
    <message>
        <source>Менеджер проектов нашел старый %s проект.
Вы хотите копировать эти данные в раздел %s.
Продолжать?</source>
        <translation>The Project Manager found an old %s project.
Do you want to copy its data into the section %s?
Continue?</translation>
    </message>
    <message>
        <source>Не все позиции Veltra 7.x успешно конвертированы.
Сохранить результат?
Позиции Veltra 7.x при этом не удаляются.</source>
        <translation>Not all Veltra 7.x positions were converted.
Keep the result?
The Veltra 7.x positions are not deleted.</translation>
    </message>
    <message>
        <source>Восстановление проекта ВЕЛТРА ...</source>
        <translation>Restoring the VELTRA project ...</translation>
    </message>
    <message>
        <source>Папка для раздела %1 из проекта %2, группа %3 не найдена.</source>
        <translation>The folder of the section %1 of the project %2, group %3, was not found.</translation>
    </message>
    <message>
        <source>Архив проекта (*.dsp)|*.dsp|Архив проекта (*.dsb)|*.dsb||</source>
        <translation>Project archive (*.dsp)|*.dsp|Project archive (*.dsb)|*.dsb||</translation>
    </message>
    <message>
        <source>Файл %1 не является архивом проекта или его невозможно открыть для чтения.</source>
        <translation>The file %1 is not a project archive or cannot be opened for reading.</translation>
    </message>
    <message>
        <source>Менеджер проектов не может открыть архив %1.</source>
        <translation>The Project Manager cannot open the archive %1.</translation>
    </message>
    <message>
        <source>Папка %1 в %2 уже существует, но не является проектом.</source>
        <translation>The folder %1 in %2 already exists but is not a project.</translation>
    </message>
    <message>
        <source>Раздел %1 в %2 (%3) уже существует.
Имеющийся проект заменяется на заархивированный проект

Заменить проект?
</source>
        <translation>The section %1 in %2 (%3) already exists.
The existing project will be replaced by the archived project

Replace the project?
</translation>
    </message>
    <message>
        <source>Создание списка файлов...</source>
        <translation>Making the list of files...</translation>
    </message>
    <message>
        <source>Недопустимое обозначение позиции.</source>
        <translation>Invalid position designation.</translation>
    </message>
    <message>
        <source>Недопустимое название позиции.</source>
        <translation>Invalid position title.</translation>
    </message>
    <message>
        <source>Позиция</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Страница</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Ни одна строка не маркирована. Маркируйте, пожалуйста, строку.</source>
        <translation>No line is marked. Please mark a line.</translation>
    </message>
    <message>
        <source>Невозможно удалить эту строку
Вы можете удалять только строки, содержащие комментарий.</source>
        <translation>This line cannot be deleted
Only lines holding a comment can be deleted.</translation>
    </message>
    <message>
        <source>Если процесс будет продолжен, то Вы потеряете номера страниц и результаты расчета всех позиций. Вам нужно будет повторить расчет.
Продолжить?</source>
        <translation>If you continue, the page numbers and calculation results of all positions will be lost. You will have to calculate them again.
Continue?</translation>
    </message>
    <message>
        <source>Слишком длинное обозначение позиции(&gt;8). Оно будет обрезано.</source>
        <translation>The position designation is too long (&gt;8). It will be truncated.</translation>
    </message>
    <message>
        <source>Неправильное обозначение позиции.</source>
        <translation>Invalid position designation.</translation>
    </message>
    <message>
        <source>Слишком длинное название позиции(&gt;50). Оно будет обрезано.</source>
        <translation>The position title is too long (&gt;50). It will be truncated.</translation>
    </message>
    <message>
        <source>Позиция
Доступ
Прог.
Статус
Страница
Название
Дата</source>
        <translation>Position
Access
Prog.
Status
Page
Title
Date</translation>
    </message>
    <message>
        <source>Документ
Название
Автор
Дата</source>
        <translation>Document
Title
Author
Date</translation>
    </message>
    <message>
        <source>Количество знаков для первого номера страницы слишком велико(&gt;8). Текст будет обрезан.</source>
        <translation>The first page number has too many characters (&gt;8). The text will be truncated.</translation>
    </message>
    <message>
        <source>Неправильный первый номер страницы.</source>
        <translation>Invalid first page number.</translation>
    </message>
    <message>
        <source>Неизвестная версия Word. Не поддерживается.</source>
        <translation>Unknown version of Word. Not supported.</translation>
    </message>
    <message>
        <source>Менеджер проектов не может найти Word-файл шаблона.
Проверьте инсталляцию.</source>
        <translation>The Project Manager cannot find the Word template file.
Check the installation.</translation>
    </message>
    <message>
        <source>Titel</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Cmd</source>
        <translation>Cmd</translation>
    </message>
    <message>
        <source>Архив %1 занимает %2, а файлы в нём вместе занимают %3, более чем в %4 раз больше.
Такой архив может быть повреждён или составлен так, чтобы заполнить диск.

Всё равно распаковать архив?</source>
        <translation>The archive %1 takes %2, while its files together take %3, more than %4 times as much.
Such an archive may be damaged or made to fill the disk.

Unpack the archive anyway?</translation>
    </message>
    <message>
        <source>В папке %1 нет ни одного файла для архивации.</source>
        <translation>The folder %1 holds no file to archive.</translation>
    </message>
    <message>
        <source>Приложения (*.exe)|*.exe|Все файлы (*.*)|*.*||</source>
        <translation>Programs (*.exe)|*.exe|All files (*.*)|*.*||</translation>
    </message>
    <message>
        <source>Для сохранения файла &apos;%2&apos; требуется &apos;%1&apos; памяти на диске.
Предоставьте место в памяти и нажмите OK.</source>
        <translation>Saving the file &apos;%2&apos; needs &apos;%1&apos; of disk space.
Free some space and press OK.</translation>
    </message>
    <message>
        <source>Содержание изменено. Сохранить изменения?</source>
        <translation>The contents have changed. Save the changes?</translation>
    </message>
    <message>
        <source>Общие данные</source>
        <translation>Common Data</translation>
    </message>
    <message>
        <source>Типы документов</source>
        <translation>Document Types</translation>
    </message>
    <message>
        <source>Файл &apos;%s&apos; не может быть скопирован в &apos;%s&apos;.</source>
        <translation>The file &apos;%s&apos; cannot be copied to &apos;%s&apos;.</translation>
    </message>
    <message>
        <source>Файл &apos;%s&apos; не может быть открыт для чтения.</source>
        <translation>The file &apos;%s&apos; cannot be opened for reading.</translation>
    </message>
    <message>
        <source>Файл &apos;%s&apos; не может быть открыт для записи.</source>
        <translation>The file &apos;%s&apos; cannot be opened for writing.</translation>
    </message>
    <message>
        <source>Ошибка при записи файла &apos;%s&apos;</source>
        <translation>Error while writing the file &apos;%s&apos;</translation>
    </message>
    <message>
        <source>Это имя уже существует: %s</source>
        <translation>This name already exists: %s</translation>
    </message>
    <message>
        <source>Файл &apos;%s&apos; уже существует в рабочей папке Менеджера проектов. Следует ли его заменить?</source>
        <translation>The file &apos;%s&apos; already exists in the working folder of the Project Manager. Replace it?</translation>
    </message>
    <message>
        <source>Расширение &apos;%s&apos; уже используется</source>
        <translation>The extension &apos;%s&apos; is already in use</translation>
    </message>
    <message>
        <source>Файл шаблона</source>
        <translation>Template file</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Открыть с ...</source>
        <translation>Open with ...</translation>
    </message>
    <message>
        <source>Тип документа</source>
        <translation>Document type</translation>
    </message>
    <message>
        <source>Расширение</source>
        <translation>Extension</translation>
    </message>
    <message>
        <source>Вы уверены, что следует удалить тип документа &apos;%s&apos;?</source>
        <translation>Are you sure you want to delete the document type &apos;%s&apos;?</translation>
    </message>
    <message>
        <source>Вы уверены, что следует удалить определение для открытия файлов с расширением &apos;%s&apos;? </source>
        <translation>Are you sure you want to delete the definition for opening files with the extension &apos;%s&apos;? </translation>
    </message>
    <message>
        <source>Чтобы открыть файл шаблона, нужно маркировать его.</source>
        <translation>To open a template file, mark it first.</translation>
    </message>
    <message>
        <source>Рабочая папка Менеджера проектов не найдена.</source>
        <translation>The working folder of the Project Manager was not found.</translation>
    </message>
    <message>
        <source>Не найден шаблон в рабочей папке Менеджера проектов:
%s</source>
        <translation>No template was found in the working folder of the Project Manager:
%s</translation>
    </message>
    <message>
        <source>Файл не может быть открыт.:
%s</source>
        <translation>The file cannot be opened:
%s</translation>
    </message>
    <message>
        <source>Нужно задать описание.</source>
        <translation>A description is required.</translation>
    </message>
    <message>
        <source>Нужно определить файл шаблона</source>
        <translation>A template file must be given</translation>
    </message>
    <message>
        <source>Этот файл шаблона уже используется:
%s</source>
        <translation>This template file is already in use:
%s</translation>
    </message>
    <message>
        <source>Список позиций в папке %1 повреждён и не может быть прочитан.
Восстановить его по файлам позиций? Номера страниц и результаты расчета будут потеряны.</source>
        <translation>The list of positions in the folder %1 is damaged and cannot be read.
Rebuild it from the position files? Page numbers and calculation results will be lost.</translation>
    </message>
    <message>
        <source>Не удалось создать пустой документ.</source>
        <translation>The empty document could not be created.</translation>
    </message>
    <message>
        <source>Папку %1
нельзя открыть: путь к ней длиннее, чем принимает файловая система
(путь до %2 байт, имя папки до %3 байт).</source>
        <translation>The folder %1
cannot be opened: its path is longer than the file system accepts
(paths up to %2 bytes, folder names up to %3 bytes).</translation>
    </message>
    <message>
        <source>Папку %1
нельзя открыть: её имя записано не в UTF-8.
Скопируйте проект под новым именем или переименуйте папку.</source>
        <translation>The folder %1
cannot be opened: its name is not written in UTF-8.
Copy the project under a new name or rename the folder.</translation>
    </message>
    <message>
        <source>Папка %1 недоступна: нет соответствия пути.
Укажите в общей конфигурации (Настройка..., страница «Пути»), где эта папка Windows находится на этом компьютере.</source>
        <translation>The folder %1 cannot be reached: no path mapping.
In the shared configuration (Settings..., page &quot;Paths&quot;), say where this Windows folder is found on this computer.</translation>
    </message>
    <message>
        <source>Блокировку: %1
оставил процесс %2 пользователя %3 на этом компьютере (с %4); этот процесс уже завершён.
Снять блокировку?</source>
        <translation>The lock on %1
was left by process %2 of user %3 on this computer (since %4); that process has ended.
Release the lock?</translation>
    </message>
    <message>
        <source>Заблокировано: %1
на компьютере %2 пользователем %3, уже %4.

Отсюда нельзя проверить, работает ли ещё та программа. Если она работает, после снятия блокировки её несохранённые изменения могут быть потеряны или записаны поверх чужих, а два пользователя смогут одновременно менять одно и то же.

Снять блокировку?</source>
        <translation>Locked: %1
on the computer %2 by the user %3, for %4 now.

Whether that program is still running cannot be checked from here. If it is, releasing the lock may lose its unsaved changes or write them over someone else&apos;s, and two users could change the same thing at once.

Release the lock?</translation>
    </message>
    <message>
        <source>Заблокировано: %1
работающим процессом %2 пользователя %3 на этом компьютере (с %4)%5.
Эту блокировку снять нельзя: закройте раздел или позицию в той программе.</source>
        <translation>Locked: %1
by the running process %2 of user %3 on this computer (since %4)%5.
This lock cannot be released: close the section or position in that program.</translation>
    </message>
    <message>
        <source>Сейчас %1 изменяет процесс %2 (пользователь %3, компьютер %4).
Эту блокировку система снимает сама, когда процесс завершится; снять её вручную нельзя.</source>
        <translation>%1 is being changed right now by process %2 (user %3, computer %4).
The system releases this lock by itself when the process ends; it cannot be released by hand.</translation>
    </message>
</context>
<context>
    <name>femview</name>
    <message>
        <source>Запущено: %1</source>
        <translation>Started: %1</translation>
    </message>
</context>
</TS>
