/*
 * Asks through the message service an OK/Cancel question, with `what` appended to the fixed
 * warning; true on OK.
 */
#include "deletionquestion.h"

#include "widgets/messageservice.h"

bool confirmDeletion(QWidget *parent, const QString &what)
{
    return MessageService::instance().askOkCancel(
        parent, QStringLiteral("Внимание!!!"),
        QStringLiteral("Вы предпринимаете попытку удалить выделенную запись. После "
                       "подтверждения отмена будет не возможна. Продолжить удаление? ") +
            what);
}
