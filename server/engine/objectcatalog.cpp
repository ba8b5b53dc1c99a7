/*
 * Looks up routines first among this connection's own definitions and drops, then in a shared
 * Source. The Source reads each routine's text once, on first request, and keeps it for every
 * catalog that shares it; its mutex guards only the map of routines read.
 */
#include "objectcatalog.h"

ObjectCatalog::Source::Source(QList<Text> texts, Reader reader) : mReader(std::move(reader))
{
    for (Text &text : texts) {
        const QString key = text.name.toLower();
        mTexts.insert(key, std::move(text));
    }
}

const Routine *ObjectCatalog::Source::routine(const QString &lowerName, Routine::Kind kind)
{
    const auto text = mTexts.constFind(lowerName); // never changes after construction
    if (text == mTexts.constEnd() || text->kind != kind)
        return nullptr;
    {
        QMutexLocker lock(&mMutex);
        const auto read = mRead.constFind(lowerName);
        if (read != mRead.constEnd())
            return read->get();
    }
    // Read without the lock: a procedure's text asks for the functions it uses. Two threads
    // that read the same routine at once keep the first one's.
    ObjectCatalog catalog;
    catalog.mSource = shared_from_this();
    // The reader gets a catalog over this same source, so a routine being read can find the
    // functions it calls, reading them in turn.
    auto routine = std::make_shared<const Routine>(mReader(*text, catalog));
    QMutexLocker lock(&mMutex);
    return mRead.insert(lowerName, mRead.value(lowerName, routine)).value().get();
}

void ObjectCatalog::insert(Routine routine)
{
    const QString key = routine.name.toLower();
    mOwn.insert(key, std::make_shared<const Routine>(std::move(routine)));
}

void ObjectCatalog::remove(const QString &name)
{
    // A null entry rather than an erase, so find() stops here and the source's routine of that
    // name stays hidden.
    mOwn.insert(name.toLower(), nullptr);
}

void ObjectCatalog::setSource(std::shared_ptr<Source> source)
{
    mSource = std::move(source);
    mOwn.clear();
}

void ObjectCatalog::clear()
{
    mSource.reset();
    mOwn.clear();
}

const Routine *ObjectCatalog::find(const QString &name, Routine::Kind kind) const
{
    const QString key = name.toLower();
    const auto own = mOwn.constFind(key);
    if (own != mOwn.constEnd())
        return *own && (*own)->kind == kind ? own->get() : nullptr;
    return mSource ? mSource->routine(key, kind) : nullptr;
}
