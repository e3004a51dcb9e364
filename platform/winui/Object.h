#pragma once

// CObject: the root of objects that serialise themselves through an archive. Objects here
// carry no run-time class record: a file holds the fields that Serialize writes, nothing more.

class CArchive;

class CObject {
public:
    CObject() = default;
    virtual ~CObject() = default;

    // Stores or loads the object's fields (ar.IsStoring()); the base has none.
    virtual void Serialize(CArchive& ar);
    virtual int IsSerializable() const { return 0; }

protected:
    // As in MFC, objects are not copied through the base.
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#ifndef DECLARE_SERIAL
#define DECLARE_SERIAL(className)
#define IMPLEMENT_SERIAL(className, baseClassName, schema)
#endif
